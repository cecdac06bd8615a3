"""The Qv Mode page on the board: setup opens on it, it shows the board's facts, live readings and the boot priority
list, a hot sensor turns the warning colour and a stopped fan reads "N/A", and F7 goes to the Advanced Mode page and
back."""

from PIL import Image

# Boxes on the 1024 x 768 screen: the CPU temperature's value and CHA1's speed.
TEMPERATURE_VALUE = (344, 126, 514, 152)
CHA1_SPEED = (80, 570, 320, 594)


def count_pixels(path, box, wanted):
    with Image.open(path) as image:
        return sum(1 for pixel in image.convert("RGB").crop(box).getdata() if wanted(*pixel))


def warning(r, g, b):
    return r > 200 and 100 < g < 175 and b < 110


def white(r, g, b):
    return min(r, g, b) > 200


def test_setup_opens_on_qv_mode_and_f7_switches_faces(boot, tmp_path):
    # The processor at 90 degrees, CHA1's fan (sensor 0x967) stopped.
    board = boot(switches=["timeout=65535", "face=qv", "sensor-fix=0x961:900", "sensor-fail=0x967"])
    board.wait_for_log(r"^signal: PostWaitStart ")
    board.press("delete")
    board.wait_for_log(r"^debug: Setup: ready$")
    # The readings come in after the first frame: wait until both turning fans show theirs.
    text = board.wait_for_text(r"(?s)RPM.*RPM")
    shot = board.screenshot(tmp_path / "qv.png")
    for title in ("Information", "DRAM Status", "SATA Information", "Boot Priority", "UEFI disk 1"):
        assert title in text, text
    # Two fans turn; the hot processor's reading is in the warning colour, the stopped fan's "N/A" in grey.
    assert text.count("RPM") == 2, text
    assert count_pixels(shot, TEMPERATURE_VALUE, warning) > 20
    assert count_pixels(shot, CHA1_SPEED, white) == 0
    assert count_pixels(shot, CHA1_SPEED, lambda r, g, b: 70 < r < 110 and 80 < b < 130) > 10

    # F7: the Advanced Mode page with its tabs, and back.
    board.press("f7")
    text = board.wait_for_text(r"\bMain\b")
    assert "Boot Priority" not in text, text
    board.screenshot(tmp_path / "advanced.png")
    board.press("f7")
    board.wait_for_text(r"Boot Priority")
    board.leave_setup()
    board.wait_for_log(r"^debug: Boot: setup left \(EFI_SUCCESS\)$")
