"""The POST screen on the board: the logo with the setup hint, the text POST screen with the sign-on line, and the
native logo published in the boot-logo ACPI table."""

import re

from PIL import Image

from board import put_on_stick

LOGO_SHOWN = r"^debug: POST: logo shown on (\d+)x(\d+)$"


def logo_pixels(shot, box):
    """How many pixels in the box have the logo mark's blue-green colours."""
    with Image.open(shot) as image:
        pixels = image.convert("RGB").crop(box).getdata()
        return sum(1 for r, g, b in pixels if b > 150 and g > 80 and r < 90)


def test_logo_shows_with_the_setup_hint_and_the_badge_and_tab_leaves_it(boot, tmp_path):
    board = boot(switches=["badge=on", "timeout=65535"])
    width, height = (int(v) for v in board.wait_for_log(LOGO_SHOWN).groups())
    assert (width, height) == (1024, 768)
    board.wait_for_text(r"Please press DEL or F2 to enter UEFI BIOS setting")
    shot = board.screenshot(tmp_path / "logo.png")
    # The 400 x 150 logo stands centred, its middle at 38.2% of the height; the mark is its left part.
    assert logo_pixels(shot, (312, 218, 440, 368)) > 2000
    assert logo_pixels(shot, (0, 0, 1024, 200)) == 0, "nothing of the logo above it"
    # The badging image, 184 x 50, at the bottom right, 24 pixels in.
    assert logo_pixels(shot, (1024 - 24 - 184, 768 - 24 - 50, 1024 - 24, 768 - 24)) > 50
    assert "debug: POST: boot-logo table" not in board.log(), "the table is for the native logo only"

    # Tab in the POST wait: the text POST screen with its badge and the sign-on line.
    board.wait_for_log(r"^signal: PostWaitStart ")
    board.press("tab")
    board.wait_for_log(r"^debug: Boot: logo left for the text screen$")
    text = board.wait_for_text(r"Quor Setup 1\.\d\d\.\d{4}")
    assert "Quor Q35 reference board" in text, text
    assert "Please press DEL" not in text
    shot = board.screenshot(tmp_path / "tab.png")
    assert logo_pixels(shot, (0, 0, 600, 300)) > 50, "the badge"


def test_text_post_screen_shows_the_badge_and_sign_on_line(boot, tmp_path):
    # The POST wait lasts until a key decides, so that the text screen is still there to be read.
    board = boot(switches=["quiet-boot=0", "timeout=65535"])
    board.wait_for_log(r"^debug: POST: text screen on \d+x\d+$")
    text = board.wait_for_text(r"Quor Setup 1\.\d\d\.\d{4}")
    assert re.search(r"Quor Q35 reference board", text), text
    shot = board.screenshot(tmp_path / "text.png")
    # The badge sits at the top-left corner of the text area, above the sign-on line.
    assert logo_pixels(shot, (0, 0, 400, 200)) > 50


def test_native_logo_is_published_in_the_boot_logo_table(boot, tmp_path, firmware):
    # The board's boot target stands in for the operating system that reads the table.
    state = tmp_path / "native"
    put_on_stick(state, "/EFI/BOOT/BOOTX64.EFI", (firmware / "BootTarget.efi").read_bytes())
    board = boot(state=state, switches=["quiet-boot=2", "edid=1280x1024", "timeout=3"])
    width, height = (int(v) for v in board.wait_for_log(LOGO_SHOWN).groups())
    assert (width, height) == (1280, 1024), "the monitor's native mode"
    x, y = (int(v) for v in board.wait_for_log(r"^debug: POST: boot-logo table at (\d+),(\d+)$").groups())
    # Scaled to 40% of the width, keeping its aspect, centred, its middle at 38.2% of the height.
    scaled_width = width * 4 // 10
    scaled_height = 150 * width * 4 // 10 // 400
    assert x == (width - scaled_width) // 2
    assert y == height * 382 // 1000 - scaled_height // 2
    shot = board.screenshot(tmp_path / "native.png")
    assert logo_pixels(shot, (x, y, x + scaled_width // 3, y + scaled_height)) > 2000
    assert logo_pixels(shot, (0, 0, width, max(0, y - 2))) == 0

    found = board.wait_for_log(r"^target: (no boot-logo table|boot-logo table .*)$").group(1)
    assert found == "boot-logo table sound: %dx%d at %d,%d on %dx%d, status 1" % (
        scaled_width, scaled_height, x, y, width, height), found
