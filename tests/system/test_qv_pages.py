"""The pages around the two faces of setup on the board: the Advanced Mode page's hardware monitor follows the
sensors, its bar buttons show their tooltips and the FAQ panel, and the memory pages show the timings the memory
controller runs with; the Qv Mode page's boot list, tuning and memory profile are saved; the start page's tiles keep
a dragged order through a save and a reset, and the boot and BBS pages reorder the boot options and boot them."""

import re
import struct
import time
import uuid

from PIL import Image

from screen_words import find_words
from test_boot import STARTED, load_option, node, options_written, second_stick, stick_with_target

SETUP_GUID = uuid.UUID("93F769DF-E07E-44B7-A1CB-90BC0C7AEE8A")
LAYOUT_GUID = uuid.UUID("4DB88A62-6721-47A0-9082-280B00323594")
TUNING_BYTE = 449
LEFT = r"^debug: Boot: setup left "
READY = "debug: Setup: ready"

# Boxes on the 1024 x 768 screen.
MONITOR = (849, 120, 1012, 648)
CPU_TEMPERATURE = (933, 210, 1000, 228)
RAIL_12V = (861, 494, 925, 512)
HOT_KEYS = (719, 725)
FAQ = (909, 725)
TUNING_TAB = (202, 99)
FORM = (0, 120, 836, 590)
CAS_READOUTS = (320, 238, 476, 264)  # the first timing row's two channels
QV_PROFILE, QV_PROFILE_2 = (94, 409), (69, 459)  # the box, and the second option of its open list
QV_TUNING_NEXT = (936, 272)
QV_BOOT_FIRST, QV_BOOT_SECOND = (860, 385), (860, 425)
QV_BOOT_LIST = (730, 362, 996, 562)
TILE_Y = 330
TILES_X = (176, 344, 512, 680, 848)
BOOT_SAVE = (70, 84)
BOOT_ROWS = (174, 222)  # the boot page's first two entries


def count(board, text):
    return board.log().count(text)


def wait_count(board, text, wanted, seconds=90):
    deadline = time.monotonic() + seconds
    while count(board, text) < wanted:
        assert time.monotonic() < deadline, "%r not seen %d times:\n%s" % (text, wanted, board.log()[-4000:])
        time.sleep(0.1)


def enter_setup(board, visit):
    """Presses DEL at the POST screen of the visit-th boot and waits until setup takes keys."""
    wait_count(board, "signal: PostWaitStart ", visit)
    board.press("delete")
    wait_count(board, READY, visit)


def red_pixels(path, box):
    with Image.open(path) as image:
        return sum(1 for r, g, b in image.convert("RGB").crop(box).getdata() if r > 180 and g < 90 and b < 90)


def press_and_wait(board, key, drawn=None):
    """A key, and the frame that shows what it did."""
    seen = count(board, "debug: Setup: key ")
    board.press(key)
    wait_count(board, "debug: Setup: key ", seen + 1, 30)
    time.sleep(0.5)


def button(board, down):
    board.qmp.command("input-send-event", events=[{"type": "btn", "data": {"down": down, "button": "left"}}])


def drag(board, start, end, steps=10):
    """Presses on start, moves to end in steps the pointer device reports one by one, and lets go."""
    board.move_pointer(*start)
    time.sleep(0.3)
    button(board, True)
    time.sleep(0.3)
    for i in range(1, steps + 1):
        board.move_pointer(start[0] + (end[0] - start[0]) * i // steps, start[1] + (end[1] - start[1]) * i // steps)
        time.sleep(0.15)
    time.sleep(0.3)
    button(board, False)
    time.sleep(1)


def click(board, x, y):
    board.click(x, y)
    time.sleep(1)


def test_the_monitor_follows_the_sensors_and_the_bar_buttons_explain_themselves(boot, tmp_path):
    # The processor at 90 degrees; the 12 V rail's sensor (0x971) failed.
    board = boot(switches=["timeout=65535", "sensor-fix=0x961:900", "sensor-fail=0x971"])
    board.wait_for_log(r"^signal: PostWaitStart ")
    board.press("delete")
    board.wait_for_log(r"^debug: Setup: ready$")
    # A cycle of readings replaces every "N/A".
    text = board.wait_for_text(r"(?s)3600\s*MHz.*16384\s*MB.*3\.3\d\d\s*V", box=MONITOR)
    shot = board.screenshot(tmp_path / "monitor.png")
    for word in ("Hardware Monitor", "CPU", "Memory", "Voltage", "Ratio", "36x"):
        assert word in text, text
    assert red_pixels(shot, CPU_TEMPERATURE) > 10, "the hot processor is in the warning colour"
    assert red_pixels(shot, RAIL_12V) > 10, "the failed rail reads 0 V in the warning colour"

    # The pointer over "Hot Keys" shows its tooltip; over "Search on FAQ" the FAQ panel.
    board.move_pointer(*HOT_KEYS)
    board.wait_for_text(r"Display the hot keys list", seconds=20, box=(500, 640, 1024, 768))
    board.screenshot(tmp_path / "tooltip.png")
    board.move_pointer(*FAQ)
    board.wait_for_text(r"(?s)more answers in.*FAQ page", seconds=20, box=(690, 580, 1024, 700))
    board.screenshot(tmp_path / "faq.png")
    board.move_pointer(500, 500)

    # The memory timings: the controller's CAS latency on both channels, and the DRAM voltage measured.
    click(board, *TUNING_TAB)
    rows = board.wait_for_text(r"CAS. Latency", seconds=20, box=FORM)
    board.screenshot(tmp_path / "timings.png")
    cas = board.screen_text(CAS_READOUTS)
    assert cas.split() == ["15", "15"], cas
    assert "1.200V" in rows, rows
    board.leave_setup()
    board.wait_for_log(LEFT)


def test_dragged_orders_are_saved_and_the_boot_pages_boot(boot, tmp_path, firmware):
    state = stick_with_target(tmp_path, firmware, "pages")
    qemu = second_stick(tmp_path, firmware)
    probe = boot(state=state, qemu_args=qemu, switches=["timeout=0", "target=halt"])
    first, second = sorted(options_written(probe))
    probe.stop()
    # A hidden option heads BootOrder: the lists leave it out, and every drag leaves it first.
    hidden = load_option(0x9, "Hidden", node(4, 4, "\\EFI\\none.efi\0".encode("utf-16-le")) + node(0x7F, 0xFF))
    order = struct.pack("<HHH", 0x30, first, second)
    # Written by one boot, as an operating system would leave them; the switch would write them again at each reset.
    seeded = boot(state=state, qemu_args=qemu, switches=[
        "timeout=0", "target=halt", "vars=Boot0030:%s,BootOrder:%s" % (hidden.hex(), order.hex())])
    seeded.wait_for_log(STARTED)
    seeded.stop()
    board = boot(state=state, qemu_args=qemu, switches=["timeout=65535", "face=qv", "legacy=on", "target=return"])
    enter_setup(board, 1)
    qv = board.wait_for_text(r"UEFI disk 2")
    assert "Hidden" not in qv, qv

    # Visit 1, Qv Mode: the second disk dragged above the first, the memory profile and the tuning changed.
    drag(board, QV_BOOT_SECOND, (QV_BOOT_FIRST[0], QV_BOOT_FIRST[1] - 14))
    click(board, *QV_PROFILE)
    click(board, *QV_PROFILE_2)
    board.wait_for_log(r"^board: memory profile 2: 3600 MHz$")
    board.wait_for_text(r"DDR4 3600", seconds=20)
    click(board, *QV_TUNING_NEXT)
    board.screenshot(tmp_path / "qv.png")
    press_and_wait(board, "f10")
    board.press("ret")
    # Saved: the board resets, and setup is entered again.
    enter_setup(board, 2)

    # Visit 2: the Qv list shows the saved order; leaving without saving leads to the start page.
    listed = board.wait_for_text(r"UEFI disk 1", box=QV_BOOT_LIST)
    board.screenshot(tmp_path / "qv-saved.png")
    assert re.search(r"(?s)UEFI disk 2.*UEFI disk 1", listed), listed
    press_and_wait(board, "esc")
    board.press("ret")
    wait_count(board, "debug: Setup: start page shown", 1)
    board.wait_for_text(r"Boot Menu")
    board.screenshot(tmp_path / "start.png")
    # "Setup" dragged from first to last; Setup, and a save, keep the order.
    drag(board, (TILES_X[0], TILE_Y), (TILES_X[4] + 30, TILE_Y))
    board.screenshot(tmp_path / "start-dragged.png")
    click(board, TILES_X[4], TILE_Y)
    board.wait_for_text(r"Boot Priority")
    press_and_wait(board, "f10")
    board.press("ret")
    enter_setup(board, 3)

    # Visit 3: the start page comes with the tiles in the saved order.
    press_and_wait(board, "esc")
    board.press("ret")
    wait_count(board, "debug: Setup: start page shown", 2)
    board.wait_for_text(r"Boot Menu", box=(80, 250, 944, 410))
    board.screenshot(tmp_path / "start-saved.png")
    tiles = [" ".join(board.screen_text((x - 74, TILE_Y + 36, x + 74, TILE_Y + 66)).split()) for x in TILES_X]
    assert tiles == ["Exit", "Shell", "Boot Order", "Boot Menu", "Setup"], tiles

    # The BBS page: the boot-menu entries, legacy devices one by one; choosing one boots it.
    click(board, TILES_X[3], TILE_Y)
    bbs = board.wait_for_text(r"QEMU HARDDISK")
    board.screenshot(tmp_path / "bbs.png")
    assert "UEFI disk 1" in bbs and "UEFI disk 2" in bbs, bbs
    click(board, *find_words(board, "QEMU HARDDISK", 20))
    board.wait_for_log(r"^board: legacy boot ")
    # Back to the start page through its question.
    press_and_wait(board, "esc")
    board.press("ret")
    wait_count(board, "debug: Setup: start page shown", 3)

    # The boot page: the first disk dragged back above the second, saved, and booted first.
    click(board, TILES_X[2], TILE_Y)
    entries = board.wait_for_text(r"UEFI disk 1", box=(330, 140, 930, 700))
    board.screenshot(tmp_path / "boot.png")
    assert re.search(r"(?s)UEFI disk 2.*UEFI disk 1", entries), entries
    drag(board, (620, BOOT_ROWS[1]), (620, BOOT_ROWS[0] - 20))
    board.screenshot(tmp_path / "boot-dragged.png")
    click(board, *BOOT_SAVE)
    press_and_wait(board, "ret")
    wait_count(board, "debug: Setup: start page shown", 4)
    started = len(re.findall(STARTED, board.log(), re.MULTILINE))
    click(board, TILES_X[0], TILE_Y)  # "Exit"
    deadline = time.monotonic() + 90
    while len(re.findall(STARTED, board.log(), re.MULTILINE)) <= started:
        assert time.monotonic() < deadline, board.log()[-4000:]
        time.sleep(0.2)
    assert re.findall(STARTED, board.log(), re.MULTILINE)[started] == "%04X" % first
    board.stop()

    saved = board.variable("BootOrder")
    numbers = list(struct.unpack("<%dH" % (len(saved) // 2), saved))
    assert numbers[:3] == [0x30, first, second], numbers
    assert board.variable("FPLayoutOrder", LAYOUT_GUID) == struct.pack("<5H", 6, 7, 8, 9, 5)
    assert board.variable("Setup", SETUP_GUID)[TUNING_BYTE] == 1  # "Normal", one right of "Power Saving"
