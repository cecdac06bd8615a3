"""The boot menus of setup. On the Qv Mode page its button and F8 list the boot devices, the chosen one boots at once,
and when its program returns the page is back as it was; with the board's key disabled F8 does nothing. F8 at POST
opens the boot-device pop-up before the pages: a choice boots it, Escape boots as BootOrder says, "Enter Setup"
enters setup."""

import re
import time

import pytest

from PIL import Image, ImageChops

from test_boot import STARTED, options_written, second_stick, stick_with_target

BOOT_MENU_BUTTON = (863, 667)
TITLE = (232, 224, 792, 270)
LIST = (256, 270, 768, 330)
# A part of the Qv Mode page that holds only fixed texts: the board's information.
STILL = (20, 100, 330, 215)


def same_part(first, second, box):
    with Image.open(first) as a, Image.open(second) as b:
        return ImageChops.difference(a.convert("RGB").crop(box), b.convert("RGB").crop(box)).getbbox() is None


def test_the_boot_menu_boots_the_chosen_device_and_comes_back(boot, tmp_path, firmware):
    state = stick_with_target(tmp_path, firmware, "menu")
    board = boot(state=state, qemu_args=second_stick(tmp_path, firmware),
                 switches=["timeout=65535", "face=qv", "target=return"])
    first, second = sorted(options_written(board))
    board.wait_for_log(r"^signal: PostWaitStart ")
    board.press("delete")
    board.wait_for_log(r"^debug: Setup: ready$")
    board.wait_for_text(r"Boot Menu", box=(718, 640, 1008, 695))
    before = board.screenshot(tmp_path / "before.png")

    board.click(*BOOT_MENU_BUTTON)
    board.wait_for_text(r"Boot Menu", box=TITLE)
    rows = board.wait_for_text(r"disk 2", box=LIST)
    assert re.search(r"disk 1.*disk 2", rows, re.S), rows
    board.screenshot(tmp_path / "menu.png")
    board.press("down", "ret")
    assert board.wait_for_log(STARTED).group(1) == "%04X" % second
    board.wait_for_log(r"^debug: Setup: boot menu entry \d+ returned EFI_LOAD_ERROR$")
    time.sleep(2)
    after = board.screenshot(tmp_path / "after.png")
    assert same_part(before, after, STILL), "the page did not come back as it was"

    # F8 opens it too; Escape goes back without booting.
    board.press("f8")
    board.wait_for_text(r"Boot Menu", box=TITLE)
    board.press("esc")
    time.sleep(2)
    assert len(re.findall(STARTED, board.log(), re.M)) == 1


def test_f8_does_nothing_when_the_board_disables_it(boot):
    board = boot(switches=["timeout=65535", "face=qv", "boot-menu-key=off"])
    board.wait_for_log(r"^signal: PostWaitStart ")
    board.press("delete")
    board.wait_for_log(r"^debug: Setup: ready$")
    board.wait_for_text(r"Boot Menu", box=(718, 640, 1008, 695))
    board.press("f8")
    time.sleep(2)
    assert "Boot Menu" not in board.screen_text(TITLE)
    # The button still opens it.
    board.click(*BOOT_MENU_BUTTON)
    board.wait_for_text(r"Boot Menu", box=TITLE)


POPUP = (232, 230, 792, 470)


@pytest.mark.parametrize("keys, booted", [(("down", "ret"), "second"), (("esc",), "first"),
                                          (("down", "down", "ret"), None)])
def test_f8_at_post_opens_the_boot_device_popup_before_the_pages(boot, tmp_path, firmware, keys, booted):
    state = stick_with_target(tmp_path, firmware, "post")
    board = boot(state=state, qemu_args=second_stick(tmp_path, firmware), switches=["timeout=65535", "target=return"])
    first, second = sorted(options_written(board))
    board.wait_for_log(r"^signal: PostWaitStart ")
    board.press("f8")
    rows = board.wait_for_text(r"Enter Setup", box=POPUP)
    assert re.search(r"select boot device", rows), rows
    assert re.search(r"disk 1.*disk 2.*Enter Setup", rows, re.S), rows
    if booted == "second":
        board.screenshot(tmp_path / "post-popup.png")
    board.press(*keys)
    # Enter Setup boots nothing; a choice boots that device, then the other when it returns; Escape boots what
    # BootOrder names first. Setup's pages follow.
    board.wait_for_log(r"^debug: Setup: ready$")
    started = [m.group(1) for m in re.finditer(STARTED, board.log(), re.M)]
    expected = {"second": [second, first], "first": [first, second], None: []}[booted]
    assert started == ["%04X" % n for n in expected], board.log()
