"""The board's health driver: with `health=on` the launcher installs it with its five controllers and its messages
before the driver loads. Setup's tools tab lists the driver with its overall state and, once it is chosen, each of
its controllers by its path with its state; choosing a controller acts on it: its messages, a repair, a reconnect or
a reboot, each asked for first."""

import re
import time

from test_setup_values import FORM, click, enter_setup

DRIVER_HEALTH = (70, 329)  # the tools tab's "Driver Health" row
TOOLS_TAB = (495, 100)
FIRST_ROW = 215  # the first row of a form opened from a list
ROW_PITCH = 36
DIALOG = (232, 234, 792, 534)  # the message box's panel
PATH = "PciRoot(0x0)/Pci(0x1C,0x%d)"


def squash(text):
    """One line of the text, with the reader's Os and doubled 0s of "0x" put right."""
    return re.sub(r"[O0]+x", "0x", re.sub(r"\s+", " ", text)).strip()


def row_text(board, controller):
    """The controller's row on the controllers' page, read on its own."""
    y = FIRST_ROW + ROW_PITCH * controller
    return squash(board.screen_text(box=(10, y - 17, 826, y + 17)))


def open_tools(board):
    """Clicks the tools tab until its rows show (a click while setup still settles may be lost)."""
    for _ in range(3):
        click(board, *TOOLS_TAB)
        text = board.screen_text(FORM)
        if "Driver Health" in text:
            return text
    raise AssertionError("the tools tab did not open: %s" % text)


def open_controllers(board, tmp_path):
    """The tools tab, its Driver Health row and the board's driver: the controllers' page, as it reads."""
    open_tools(board)
    click(board, *DRIVER_HEALTH)
    drivers = squash(board.wait_for_text(r"Board health driver", seconds=30, box=FORM))
    board.screenshot(tmp_path / "drivers.png")
    click(board, 100, FIRST_ROW)
    board.move_pointer(600, 700)  # the pointer off the rows, whose text is read
    time.sleep(1)
    return drivers, squash(board.wait_for_text(re.escape(PATH % 4), seconds=30, box=FORM))


def choose(board, controller, shows, tmp_path):
    """Clicks a controller's row and waits for the box it opens to show the text."""
    click(board, 100, FIRST_ROW + ROW_PITCH * controller)
    text = squash(board.wait_for_text(shows, seconds=30, box=DIALOG))
    board.screenshot(tmp_path / ("controller%d.png" % controller))
    return text


def test_the_health_page_lists_the_controllers_and_acts_on_the_one_chosen(boot, tmp_path):
    board = boot(switches=["health=on", "timeout=65535"])
    board.wait_for_log(r"^board: health: driver with 5 controllers$")
    board.wait_for_log(r"^board: health driver: ok$")
    enter_setup(board, 1)
    drivers, controllers = open_controllers(board, tmp_path)
    # The driver's overall state is the worst of its controllers'.
    assert re.search(r"Board health driver Repair Required", drivers), drivers
    board.screenshot(tmp_path / "controllers.png")
    for n, state in enumerate(("Healthy", "Repair Required", "Failed", "Reconnect Required", "Reboot Required")):
        row = row_text(board, n)
        assert row == "Health controller %s %s" % (PATH % n, state), (n, row, controllers)

    # A healthy controller shows its driver's message; a reconnect is asked for before it is done.
    assert "Healthy: no faults found" in choose(board, 0, r"no faults", tmp_path)
    board.press("ret")
    assert "Driver Health" in choose(board, 3, r"Reconnecting the Controller", tmp_path)
    board.press("ret")
    time.sleep(1)
    # The reboot is asked for; it repairs what still needs a repair before the cold reset.
    assert "Proceed with Sytem Reboot" in choose(board, 4, r"Reboot", tmp_path)
    assert "repair of controller" not in board.log()
    board.press("ret")
    board.wait_for_log(r"^board: health: controller 1 repaired$")
    deadline = time.monotonic() + 90
    while board.log().count("board: calling MainStart") < 2:
        assert time.monotonic() < deadline, "no reset after the reboot was confirmed"
        time.sleep(0.5)

    # After the reset the controller needs its repair again: choosing it repairs it and shows the driver's new
    # message, and its row then reads healthy.
    enter_setup(board, 2)
    open_controllers(board, tmp_path)
    assert "Repaired: the cache was rebuilt" in choose(board, 1, r"Repaired", tmp_path)
    assert board.log().count("board: health: controller 1 repaired") == 2
    board.press("ret")
    board.move_pointer(600, 700)
    deadline = time.monotonic() + 30
    while row_text(board, 1) != "Health controller %s Healthy" % (PATH % 1):
        assert time.monotonic() < deadline, row_text(board, 1)
