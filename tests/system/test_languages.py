"""The language and lighting lists of the top bar: the language list holds the board's nine languages and a choice
shows at once on the page and lasts through a reset; the lighting list changes the board's lighting, which a save
stores."""

import re
import time
import uuid

LANGUAGE_BUTTON = (113, 63)
LED_BUTTON = (897, 63)
LANGUAGE_LIST = (24, 78, 272, 280)
TABS = (0, 84, 836, 116)
BOARD_GUID = uuid.UUID("DA33CED2-B879-4C10-9684-849DB65F39B4")
SETUP_GUID = uuid.UUID("93F769DF-E07E-44B7-A1CB-90BC0C7AEE8A")


def wait_count(board, text, count, seconds=120):
    deadline = time.monotonic() + seconds
    while board.log().count(text) < count:
        assert time.monotonic() < deadline, board.log()
        time.sleep(0.2)


def enter_setup(board, times=1):
    """The visit numbered `times` of this boot's runs: DEL in its POST, then the setup ready."""
    wait_count(board, "signal: PostWaitStart ", times)
    board.press("delete")
    wait_count(board, "debug: Setup: ready", times)


def test_languages_switch_at_once_and_last_and_the_lighting_is_saved(boot, tmp_path):
    board = boot(switches=["timeout=65535"])
    enter_setup(board)
    board.wait_for_text(r"(?i)quor setup utility")
    board.click(*LANGUAGE_BUTTON)
    names = board.wait_for_text(r"Deutsch", box=LANGUAGE_LIST)
    for name in ("English", "Fran", "Espa", "Deutsch"):
        assert name in names, names
    board.screenshot(tmp_path / "languages.png")
    board.press("down", "down", "down", "down", "down", "ret")  # the sixth: Deutsch
    board.wait_for_text(r"Hauptmen", box=TABS)
    board.screenshot(tmp_path / "deutsch.png")

    # Lighting off, then save and leave with the reset; the next visit is in German, the lighting is stored.
    board.click(*LED_BUTTON)
    time.sleep(2)
    board.screenshot(tmp_path / "lighting.png")
    board.press("up", "ret")
    board.press("f10")
    time.sleep(2)
    board.screenshot(tmp_path / "save.png")
    board.press("ret")
    enter_setup(board, 2)
    board.wait_for_text(r"Hauptmen", box=TABS)
    board.stop()
    # The platform puts its own default back at each boot; the board keeps the language chosen.
    assert board.variable("PlatformLang", BOARD_GUID).rstrip(b"\0") == b"de-DE"
    assert board.variable("SetupLedData", SETUP_GUID)[:4] == bytes([0, 0, 0, 0])
