"""Where words are on the board's screen, as Tesseract reads them: tests click rows by their text, so that rows
moving up or down do not move the clicks off them."""

import os
import subprocess
import tempfile
import time
from pathlib import Path

# The Advanced tab on the 1024 x 768 screen. Tesseract may read the tab bar as several lines, so the tab is not
# looked for by its words.
ADVANCED_TAB = (283, 100)


def read_lines(shot):
    """The screen's lines: [(words, [(left, top, width, height), ...])] in reading order."""
    # One thread: on a machine busy with other boots, Tesseract's threads wait on each other for minutes.
    read = subprocess.run(["tesseract", str(shot), "stdout", "tsv"], capture_output=True, text=True,
                          env=dict(os.environ, OMP_THREAD_LIMIT="1"))
    if read.returncode != 0:
        raise AssertionError("tesseract failed: %s" % read.stderr)
    lines = {}
    for row in read.stdout.splitlines()[1:]:
        cells = row.split("\t")
        if len(cells) < 12 or not cells[11].strip():
            continue
        key = tuple(int(c) for c in cells[1:5])  # page, block, paragraph, line
        words, boxes = lines.setdefault(key, ([], []))
        words.append(cells[11].strip())
        boxes.append(tuple(int(c) for c in cells[6:10]))
    return [lines[k] for k in sorted(lines)]


def find_words(board, phrase, seconds=30):
    """The centre of the first word of the phrase where a line of the screen holds the phrase's words in order."""
    wanted = phrase.split()
    deadline = time.monotonic() + seconds
    while True:
        with tempfile.TemporaryDirectory() as folder:
            shot = board.screenshot(Path(folder) / "screen.png")
            lines = read_lines(shot)
        for words, boxes in lines:
            for start in range(len(words) - len(wanted) + 1):
                if [w.strip(".,:") for w in words[start:start + len(wanted)]] == wanted:
                    left, top, width, height = boxes[start]
                    return left + width // 2, top + height // 2
        if time.monotonic() > deadline:
            raise AssertionError("no %r on the screen within %d s; its lines: %s"
                                 % (phrase, seconds, [" ".join(w) for w, _ in lines]))


def open_advanced_tab(board):
    """From a fresh visit to setup: Advanced Mode (F7 when the visit opened in Qv Mode), then its Advanced tab,
    clicked until the tab's rows show."""
    time.sleep(3)  # the visit's first page has settled
    if "Favourites" not in board.screen_text():
        board.press("f7")
        time.sleep(2)
    for attempt in range(3):
        # On a loaded machine the rows may have come after the last look.
        if attempt > 0 and has_words(board, "Board Devices"):
            return
        board.click(*ADVANCED_TAB)
        try:
            find_words(board, "Board Devices", 10)
            return
        except AssertionError:
            assert attempt < 2, "the Advanced tab does not open"


def has_words(board, phrase):
    try:
        find_words(board, phrase, 0)
        return True
    except AssertionError:
        return False
