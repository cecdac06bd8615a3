"""The fan control page on the board: F6 opens it from the Qv Mode page; choosing a mode writes the fan controller's
registers at once and the simulated fan's speed follows; a Manual curve's point is dragged by the pointer, undone,
dragged again and applied; a PWM fan's fan stop is applied; F10 saves, and after the reset the curve is as it was
applied."""

import re
import time

from PIL import Image

READY = r"^debug: Setup: ready$"
REGISTER = re.compile(r"^board: fan register (\d):0x([0-9A-Fa-f]+) = 0x([0-9A-Fa-f]+)$", re.MULTILINE)

# The page on the 1024 x 768 screen: the mode buttons' centres, the actions', and the graphs' box.
MODES = {"Standard": (329, 593), "Silent": (412, 593), "Turbo": (497, 593), "Full Speed": (582, 593),
         "Manual": (667, 593)}
UNDO, APPLY, EXIT = (368, 676), (692, 676), (830, 676)
CHA1, PWM_HALF, FAN_STOP = (197, 333), (681, 217), (774, 594)
MODE_ROW = (289, 570, 710, 617)
GRAPH = (325, 244, 840, 510)
GRAPH_X, GRAPH_Y = 325, 244  # a point's position is its top left corner from here
UNDO_TEXT, APPLY_TEXT = (UNDO[0] - 30, UNDO[1] - 8, UNDO[0] + 30, UNDO[1] + 8), (APPLY[0] - 30, APPLY[1] - 8, APPLY[0] + 30, APPLY[1] + 8)


def count(board, pattern):
    return len(re.findall(pattern, board.log(), re.MULTILINE))


def wait_count(board, pattern, wanted, seconds=60):
    deadline = time.monotonic() + seconds
    while count(board, pattern) < wanted:
        assert time.monotonic() < deadline, "fewer than %d of %r; the log:\n%s" % (wanted, pattern, board.log())
        time.sleep(0.1)


def writes_since(board, mark):
    """The fan register writes logged after the mark (a length of the log): (bank, register, value)."""
    return [(int(b), int(r, 16), int(v, 16)) for b, r, v in REGISTER.findall(board.log()[mark:])]


def settle(board):
    time.sleep(1.5)  # a click or a key has no mark in the log: the next passes of the loop have drawn it by now


def click(board, point):
    board.click(*point)
    settle(board)


def drag(board, start, end, steps=8):
    """Presses the left button at start, moves to end in steps, and lets go."""
    board.move_pointer(*start)
    time.sleep(0.3)
    board.qmp.command("input-send-event", events=[{"type": "btn", "data": {"down": True, "button": "left"}}])
    time.sleep(0.3)
    for i in range(1, steps + 1):
        board.move_pointer(start[0] + (end[0] - start[0]) * i // steps, start[1] + (end[1] - start[1]) * i // steps)
        time.sleep(0.1)
    board.qmp.command("input-send-event", events=[{"type": "btn", "data": {"down": False, "button": "left"}}])
    settle(board)


def points(shot):
    """The curve points shown in the graph, left to right, as their top left corners in graph pixels: the centres of
    the clusters of the points' accent fill."""
    with Image.open(shot) as image:
        part = image.convert("RGB").crop(GRAPH)
        found = [(x, y) for y in range(part.height) for x in range(part.width)
                 if part.getpixel((x, y)) == (61, 169, 216)]
    clusters = []
    for x, y in found:
        for c in clusters:
            if abs(c[0][0] - x) <= 12 and abs(c[0][1] - y) <= 12:
                c.append((x, y))
                break
        else:
            clusters.append([(x, y)])
    centres = [(sum(p[0] for p in c) / len(c), sum(p[1] for p in c) / len(c)) for c in clusters if len(c) > 20]
    return sorted((round(x - 10), round(y - 10)) for x, y in centres)


def brightest(shot, box):
    with Image.open(shot) as image:
        return max(max(pixel) for pixel in image.convert("RGB").crop(box).getdata())


def degrees(x):
    return int(x * 100 / 495 + 0.5)


def test_modes_program_the_fan_and_a_dragged_curve_is_applied_and_saved(boot, tmp_path):
    # The processor at 40 degrees: the fans turn at part speed until told otherwise.
    board = boot(switches=["timeout=65535", "face=qv", "sensor-fix=0x961:400"])
    board.wait_for_log(r"^signal: PostWaitStart ")
    board.press("delete")
    board.wait_for_log(READY)
    board.wait_for_text(r"(?s)RPM.*RPM")

    # F6 opens the page on the CPU fan, whose drive the page does not choose.
    board.press("f6")
    text = board.wait_for_text(r"Optimize All", seconds=20)
    board.screenshot(tmp_path / "opened.png")
    for words in ("Ventrik Control", "CPU FAN", "CHA1 FAN", "CHA2 FAN", "Exit (ESC)"):
        assert words in text, (words, text)
    modes = board.screen_text(MODE_ROW).replace(" ", "")
    for words in ("Standard", "Silent", "Turbo", "FullSpeed", "Manual"):
        assert words in modes, (words, modes)
    assert "PWM" not in text, text

    # Full Speed: the CPU fan's channel gets no stop temperature and full start duty, its second segment off.
    mark = len(board.log())
    click(board, MODES["Full Speed"])
    writes = writes_since(board, mark)
    assert writes[:5] == [(0, 0x60, 0x80), (0, 0x63, 0xFF), (2, 0x11, 0), (2, 0x15, 0), (2, 0x19, 0)], writes
    board.screenshot(tmp_path / "full-speed.png")

    # The Qv Mode page shows the CPU fan going to its top speed.
    click(board, EXIT)
    board.wait_for_text(r"\b2[56]\d\d RPM", seconds=20)

    # Standard: a curve of two segments (the CPU fan is programmed as DC), latched by the pulse of register 0x0A.
    board.press("f6")
    board.wait_for_text(r"Optimize All", seconds=20)
    mark = len(board.log())
    click(board, MODES["Standard"])
    writes = writes_since(board, mark)
    assert [(b, r) for b, r, _ in writes] == [(2, 0x11), (0, 0x60), (0, 0x61), (0, 0x62), (0, 0x63), (0, 0x64),
                                              (0, 0x65), (2, 0x10), (2, 0x13), (2, 0x11), (2, 0x15), (2, 0x19),
                                              (0, 0x15), (0, 0x0A), (0, 0x0A)], writes
    values = {(b, r): v for b, r, v in writes[:12]}
    assert values[(0, 0x60)] == 0x80 and values[(0, 0x64)] < 0x80 and values[(2, 0x11)] & 0x80, writes
    assert values[(0, 0x61)] < values[(2, 0x10)] < values[(0, 0x62)], writes
    assert writes[12][2] & 0x80 and writes[13][2] & 0x80 and not writes[14][2] & 0x80, writes

    # Manual: the three inner points; Undo and Apply are greyed until a point moves.
    click(board, MODES["Manual"])
    shot = board.screenshot(tmp_path / "manual.png")
    before = points(shot)
    assert len(before) == 3, before
    assert brightest(shot, UNDO_TEXT) < 140 and brightest(shot, APPLY_TEXT) < 140

    # The middle point dragged up: Undo and Apply are usable; Undo puts it back.
    x, y = before[1]
    centre = (GRAPH_X + x + 10, GRAPH_Y + y + 10)
    drag(board, centre, (centre[0], centre[1] - 50))
    shot = board.screenshot(tmp_path / "dragged.png")
    dragged = points(shot)
    assert dragged[1][1] < y - 30, (before, dragged)
    assert brightest(shot, UNDO_TEXT) > 200 and brightest(shot, APPLY_TEXT) > 200
    click(board, UNDO)
    assert points(board.screenshot(tmp_path / "undone.png")) == before

    # Dragged again and applied: the Manual curve's registers carry the points' temperatures.
    drag(board, centre, (centre[0], centre[1] - 50))
    dragged = points(board.screenshot(tmp_path / "dragged-again.png"))
    mark = len(board.log())
    click(board, APPLY)
    writes = writes_since(board, mark)
    second_start = [v for b, r, v in writes if (b, r) == (2, 0x10)]
    start = [v for b, r, v in writes if (b, r) == (0, 0x61)]
    assert second_start and abs(second_start[0] - degrees(dragged[1][0])) <= 1, (dragged, writes)
    assert start and abs(start[0] - degrees(dragged[0][0])) <= 1, (dragged, writes)
    assert writes[-1] == (0, 0x60, 0x80), writes
    board.screenshot(tmp_path / "applied.png")

    # CHA1 driven by PWM offers the fan stop in Manual mode: applied, its channel stops below the first point.
    click(board, CHA1)
    click(board, PWM_HALF)
    click(board, MODES["Manual"])
    click(board, FAN_STOP)
    board.screenshot(tmp_path / "fan-stop.png")
    mark = len(board.log())
    click(board, APPLY)
    writes = writes_since(board, mark)
    start = [v for b, r, v in writes if (b, r) == (0, 0x69)]
    assert start and writes[-1] == (0, 0x68, start[0]), writes

    # Saved from the Qv Mode page; after the reset the page shows the curve as it was applied.
    click(board, EXIT)
    board.wait_for_text(r"Boot Priority", seconds=20)
    board.press("f10")
    settle(board)
    board.press("ret")
    wait_count(board, r"^signal: PostWaitStart ", 2, seconds=90)
    board.press("delete")
    wait_count(board, READY, 2)
    board.wait_for_text(r"(?s)RPM.*RPM")
    board.press("f6")
    board.wait_for_text(r"Optimize All", seconds=20)
    settle(board)
    after = points(board.screenshot(tmp_path / "after-reset.png"))
    assert len(after) == 3, after
    for (ax, ay), (dx, dy) in zip(after, dragged):
        assert abs(ax - dx) <= 3 and abs(ay - dy) <= 3, (after, dragged)
    board.stop()
