"""The flash tool on the board, opened from its row on the Tools tab or by EnterQvUpdate: a signed capsule in a
folder of the stick shows its version, flashes into the flash part with a moving bar and resets; a capsule with
one byte changed is refused before its driver starts, a No unloads the driver again, and a failing flash part
reports the driver's error text. flash.bin is the part."""

import re
import time

from board import put_on_stick

READY = r"^debug: Setup: ready$"
READ = "Do you want to read this file?"
ERASED = b"\xff"
IMAGE_OFFSET = 0x80  # where the sample capsule's firmware image starts (tools/capsule/capsule_tool.py)
BAR_ROW, BAR_LEFT, BAR_RIGHT = 682, 42, 981  # the middle row of the progress bar, inside its ends


def wait_for_count(board, pattern, count, seconds=60):
    deadline = time.monotonic() + seconds
    while len(re.findall(pattern, board.log(), re.M)) < count:
        assert time.monotonic() < deadline, "fewer than %d of %r; the log:\n%s" % (count, pattern, board.log())
        time.sleep(0.2)


def sample_capsule(firmware):
    return (firmware / "SampleCapsule.cap").read_bytes()


def open_tool(board):
    board.wait_for_log(r"^signal: PostWaitStart ")
    board.press("delete")
    board.wait_for_log(READY)
    return board.wait_for_text(r"QV Flash 3")


def press(board, key):
    """Presses a key and waits until the screen shows what it did: the loop takes one key a pass."""
    drawn = len(re.findall(r"^debug: Setup: key \d+ drawn$", board.log(), re.M))
    board.press(key)
    deadline = time.monotonic() + 30
    while len(re.findall(r"^debug: Setup: key \d+ drawn$", board.log(), re.M)) <= drawn:
        assert time.monotonic() < deadline, "%s was not drawn; the log:\n%s" % (key, board.log())
        time.sleep(0.2)


def box(board, text, shot=None, seconds=60):
    """Waits until the tool shows a box with the text, and looks at it."""
    count = board.log().count("Flash tool: box " + text)
    board.wait_for_log(r"^debug: Flash tool: box " + re.escape(text) + "$", seconds)
    if shot is not None:
        board.screenshot(shot)
    return count


def open_from_tools_tab(board):
    """The Tools tab's row of the flash tool, reached with the pointer and the keys."""
    board.wait_for_log(r"^signal: PostWaitStart ")
    board.press("delete")
    board.wait_for_log(READY)
    board.wait_for_text(r"(?i)quor setup utility")
    board.click(497, 99)  # the Tools tab
    board.wait_for_text(r"QV Flash 3")
    press(board, "down")
    board.press("ret")
    board.wait_for_log(r"^debug: Flash tool: \d+ volumes$")
    return board.wait_for_text(r"QV Flash 3 Utility")


def choose(board, rows_down, question, shot):
    """Moves down the file list, looks at the row chosen and opens it; waits for the question that it asks."""
    for _ in range(rows_down):
        press(board, "down")
    board.screenshot(shot)
    before = board.log().count("Flash tool: box " + question)
    board.press("ret")
    deadline = time.monotonic() + 60
    while board.log().count("Flash tool: box " + question) == before:
        assert time.monotonic() < deadline, "no %r; the log:\n%s" % (question, board.log())
        time.sleep(0.2)


def answer(board, yes, shot):
    """Answers a yes/no box: Yes has the focus, the right arrow moves it to No. The box is looked at first."""
    time.sleep(1)  # the box drawn: keys pressed while it is made are not its own
    if not yes:
        board.press("right")
    board.screenshot(shot)
    board.press("ret")


def bar_fills(board, tmp_path):
    """Looks at the progress bar until the part is written; returns its filled width each time it was partly
    filled. The filled part has the colour of the bar's left end, which differs from its right end's."""
    from PIL import Image

    fills = []
    deadline = time.monotonic() + 120
    while not re.search(r"^flash: wrote ", board.log(), re.M):
        assert time.monotonic() < deadline, "the flash did not end; the log:\n%s" % board.log()
        shot = board.screenshot(tmp_path / ("flashing%d.png" % len(fills)))
        with Image.open(shot) as image:
            row = [image.getpixel((x, BAR_ROW))[:3] for x in range(BAR_LEFT, BAR_RIGHT + 1)]
        if row[0] != row[-1]:
            fills.append(sum(1 for pixel in row if pixel == row[0]))
    return fills


def flash_part(board):
    return (board.state / "flash.bin").read_bytes()


def test_signed_capsule_flashes_and_resets(boot, firmware, tmp_path):
    capsule = sample_capsule(firmware)
    state = tmp_path / "state"
    put_on_stick(state, "BIOS/QUOR1004.CAP", capsule)
    board = boot(switches=["timeout=65535", "flash-part=slow"], state=state)
    text = open_from_tools_tab(board)
    assert re.search(r"Version: ?1003", text), text
    board.screenshot(tmp_path / "tool.png")

    # The root holds the folder BIOS; in it ".." and the capsule.
    press(board, "ret")
    board.wait_for_log(r"^debug: Flash tool: fs1:\\BIOS\\ lists 2 entries$")
    board.screenshot(tmp_path / "folder.png")
    choose(board, 1, READ, tmp_path / "chosen.png")
    answer(board, True, tmp_path / "read.png")
    box(board, "BIOS information:/  Model: QUOR-QEMU/  Ver. 1004/  Date: 06/14/2019")
    log = board.log()
    assert "flash: resident driver: capsule signature verified" in log, log
    assert "capsule driver: started, version 1004" in log, log
    answer(board, True, tmp_path / "confirm.png")

    # The bar moves while the part is written; then the box, and the reset.
    fills = bar_fills(board, tmp_path)
    assert len(set(fills)) >= 3 and fills == sorted(fills), fills
    board.wait_for_log(r"^flash: wrote \d+ bytes of version 1004$")
    box(board, "Update successfully! System will be reset!", tmp_path / "done.png")
    firmware_image = capsule[IMAGE_OFFSET:]
    assert flash_part(board)[:len(firmware_image)] == firmware_image
    starts = board.log().count("board: flash part: ok")
    deadline = time.monotonic() + 60
    while board.log().count("board: flash part: ok") == starts:
        assert time.monotonic() < deadline, "no reset within 5 s of the box"
        time.sleep(0.5)


def test_refused_capsules_start_nothing_and_a_failing_part_says_why(boot, firmware, tmp_path):
    capsule = bytearray(sample_capsule(firmware))
    capsule[len(capsule) - 1000] ^= 0x01  # one byte of the firmware image
    state = tmp_path / "state"
    put_on_stick(state, "BIOS/QUOR1004.CAP", sample_capsule(firmware))
    put_on_stick(state, "BIOS/BAD.CAP", bytes(capsule))
    board = boot(switches=["timeout=65535", "flash-tool=open", "flash-part=fail"], state=state)
    open_tool(board)
    press(board, "ret")
    board.wait_for_log(r"^debug: Flash tool: fs1:\\BIOS\\ lists 3 entries$")

    # The rows: "..", the sample capsule, the changed one. The list starts at its first row each time it is shown.
    # The changed capsule: the resident driver refuses it, its own driver never starts, the part stays erased.
    choose(board, 2, READ, tmp_path / "bad.png")
    answer(board, True, tmp_path / "read_bad.png")
    box(board, "Selected file is not a proper BIOS!", tmp_path / "refused.png")
    log = board.log()
    assert "flash: resident driver: capsule signature refused" in log, log
    assert "capsule driver: started" not in log, log
    assert set(flash_part(board)) == set(ERASED)
    board.press("ret")

    # The good capsule answered No: its driver goes again, the part is untouched.
    choose(board, 1, READ, tmp_path / "good.png")
    answer(board, True, tmp_path / "read_good.png")
    board.wait_for_log(r"^debug: Flash tool: box BIOS information:/")
    answer(board, False, tmp_path / "no.png")
    board.wait_for_log(r"^capsule driver: unloaded$")
    assert set(flash_part(board)) == set(ERASED)

    # Yes on a failing part: the driver's own text.
    choose(board, 1, READ, tmp_path / "again.png")
    answer(board, True, tmp_path / "read_again.png")
    wait_for_count(board, r"^debug: Flash tool: box BIOS information:/", 2)
    answer(board, True, tmp_path / "yes.png")
    box(board, "Flash part write failed at 0x00010000 (device error)", tmp_path / "failed.png", seconds=120)
    assert "flash: Flash part write failed at 0x00010000 (device error)" in board.log()


def test_a_changed_capsule_in_memory_is_refused_and_the_machine_stays_up(boot, firmware, tmp_path):
    """A flash update boot whose capsule in memory has one byte changed: its driver never starts, the part stays
    erased, the tool says "Update failed!" and goes on; then the tool is left as usual."""
    capsule = bytearray(sample_capsule(firmware))
    capsule[len(capsule) - 1000] ^= 0x01
    state = tmp_path / "state"
    put_on_stick(state, "BAD.CAP", bytes(capsule))
    board = boot(switches=["timeout=65535", "boot-mode=0x12", "memory-capsule=BAD.CAP"], state=state)
    board.wait_for_log(r"^board: memory capsule BAD.CAP: read, %d$" % len(capsule))
    board.wait_for_log(r"^board: boot mode 0x12$")
    open_tool(board)
    board.wait_for_log(r"^debug: Flash tool: capsule of %d bytes in memory$" % len(capsule))
    box(board, "Update failed!", tmp_path / "memory_failed.png")
    log = board.log()
    assert "flash: resident driver: capsule signature refused" in log, log
    assert "capsule driver: started" not in log, log
    assert "Update successfully" not in log, log
    assert set(flash_part(board)) == set(ERASED)
    board.press("ret")
    board.wait_for_text(r"QV Flash 3 Utility")
    board.screenshot(tmp_path / "tool_after.png")


def test_recovery_mode_resets_on_leaving_and_the_method_page_asks_first(boot, tmp_path):
    """In recovery mode the tool opens at once and leaving it resets the machine. A board that offers updates over
    the internet gets the method page first: a method's button marks it, the second press goes on with it."""
    board = boot(switches=["timeout=65535", "boot-mode=0x20"])
    open_tool(board)
    board.screenshot(tmp_path / "recovery.png")
    assert "Flash tool: method page shown" not in board.log()
    starts = board.log().count("board: calling MainStart")
    board.press("esc")
    box(board, "Do you want to leave QV Flash 3?", tmp_path / "leave.png")
    board.press("ret")
    deadline = time.monotonic() + 90
    while board.log().count("board: calling MainStart") == starts:
        assert time.monotonic() < deadline, "no reset after leaving; the log:\n%s" % board.log()
        time.sleep(0.5)
    board.stop()

    board = boot(switches=["timeout=65535", "flash-tool=open", "internet-update=offered"], state=board.state)
    open_tool(board)
    board.wait_for_log(r"^debug: Flash tool: method page shown$")
    time.sleep(2)  # the page slid in
    board.screenshot(tmp_path / "method.png")
    board.press("ret")
    board.wait_for_log(r"^debug: Flash tool: method 1 marked$")
    board.screenshot(tmp_path / "method_marked.png")
    board.press("ret")
    board.wait_for_log(r"^debug: Flash tool: method 0 marked$")
    board.wait_for_text(r"QV Flash 3 Utility")
    board.screenshot(tmp_path / "storage.png")
