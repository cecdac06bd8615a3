"""User profiles, opened from their row on the Tools tab: F2 saves the settings as a profile on the stick, Ctrl+F2
writes them as text, and a profile loaded brings a changed setting back; a damaged profile and one of another
platform are refused with nothing changed; without a stick the page is not opened and says why."""

import re
import struct
import time
import zlib

from board import put_on_stick

READY = r"^debug: Setup: ready$"
QV_LINE = "Open setup in Qv Mode"
CRC_SIZE = 4
PLATFORM_AT, PLATFORM_SIZE = 12, 16  # boards/qemu/profile_format.h
PROFILE_ROW = 5  # the Tools tab's last row, below the flash tool and the security and health rows


def press(board, key):
    """Presses a key and waits until the screen shows what it did: the loop takes one key a pass."""
    drawn = len(re.findall(r"^debug: Setup: key \d+ drawn$", board.log(), re.M))
    board.press(key)
    deadline = time.monotonic() + 30
    while len(re.findall(r"^debug: Setup: key \d+ drawn$", board.log(), re.M)) <= drawn:
        assert time.monotonic() < deadline, "%s was not drawn; the log:\n%s" % (key, board.log())
        time.sleep(0.2)


def boxes(board, text):
    """How many boxes whose text starts so were shown."""
    return len(re.findall(r"^debug: Profiles: box " + re.escape(text), board.log(), re.M))


def box(board, text, before, shot=None, seconds=60):
    """Waits for a box whose text starts so, beyond the `before` shown earlier; looks at it, closes it with Enter."""
    deadline = time.monotonic() + seconds
    while boxes(board, text) <= before:
        assert time.monotonic() < deadline, "no box %r; the log:\n%s" % (text, board.log())
        time.sleep(0.2)
    time.sleep(1)  # the box drawn
    if shot is not None:
        board.screenshot(shot)
    board.press("ret")


def tools_tab(board):
    """Clicks the Tools tab, again when a click while setup settles was lost."""
    for attempt in range(3):
        board.click(497, 99)
        try:
            return board.wait_for_text(r"Quor User Profile", seconds=20)
        except AssertionError:
            if attempt == 2:
                raise


def open_profiles(board, face_qv=False):
    board.wait_for_log(r"^signal: PostWaitStart ")
    board.press("delete")
    board.wait_for_log(READY)
    if face_qv:
        board.wait_for_text(r"Advanced Mode\(F7\)")
        board.press("f7")
    board.wait_for_text(r"(?i)quor setup utility")
    tools_tab(board)
    for _ in range(PROFILE_ROW):
        press(board, "down")
    board.press("ret")
    board.wait_for_log(r"^debug: Profiles: fs\d+:\\ lists \d+ entries$")
    return board.wait_for_text(r"Quor User Profile allows you")


def save(board, keys, name, suffix, shot):
    asked = board.log().count("Profiles: asking for a name")
    saved = boxes(board, "BIOS settings saved: ")
    board.press(*keys)
    deadline = time.monotonic() + 30
    while board.log().count("Profiles: asking for a name") == asked:
        assert time.monotonic() < deadline, "no name asked for; the log:\n%s" % board.log()
        time.sleep(0.2)
    time.sleep(1)  # the question drawn
    board.screenshot(shot)
    board.type_text(name)
    board.press("ret")
    board.wait_for_log(r"^debug: Profiles: fs\d+:\\%s%s of \d+ bytes written: EFI_SUCCESS$" % (name, suffix))
    box(board, "BIOS settings saved: ", saved)


def load(board, name, message, shot):
    rows = dict((m.group(2), int(m.group(1))) for m in re.finditer(r"^debug: Profiles: row (\d+): (\S+)$",
                                                                      board.log(), re.M))
    for _ in range(rows[name]):
        board.press("down")
        time.sleep(0.6)
    asked = boxes(board, "Do you want to load the BIOS settings?")
    told = boxes(board, message)
    board.press("ret")
    box(board, "Do you want to load the BIOS settings?", asked)
    board.wait_for_log(r"^debug: Profiles: loading fs\d+:\\%s$" % re.escape(name))
    box(board, message, told, shot)


def leave(board):
    board.press("esc")
    board.wait_for_log(r"^debug: Profiles: box $")
    board.press("ret")
    board.wait_for_log(r"^debug: Profiles: closed$")


def listing(files, name):
    data = files["/%s_setting.txt" % name]
    assert data[:2] == b"\xff\xfe", data[:16]
    text = data[2:].decode("utf-16-le")
    stamp, _, rest = text.partition("\r\n")
    assert re.fullmatch(r"\[\d{4}/\d\d/\d\d \d\d:\d\d:\d\d\]", stamp), stamp
    assert rest.endswith("\r\n")
    return rest.split("\r\n")[:-1]


def resealed(profile, change):
    body = bytearray(profile[:-CRC_SIZE])
    change(body)
    return bytes(body) + struct.pack("<I", zlib.crc32(body))


def test_a_profile_brings_a_changed_setting_back(boot, tmp_path):
    state = tmp_path / "state"
    board = boot(switches=["timeout=65535"], state=state)
    open_profiles(board)
    board.screenshot(tmp_path / "page.png")
    save(board, ("f2",), "A", ".CMO", tmp_path / "name.png")
    board.screenshot(tmp_path / "saved.png")
    leave(board)
    board.stop()
    profile = board.stick_files()["/A.CMO"]
    assert profile[:8] == b"QUORPROF"
    assert struct.unpack("<I", profile[-CRC_SIZE:])[0] == zlib.crc32(profile[:-CRC_SIZE])

    # The setting changes; a damaged copy and one of another platform wait beside the profile.
    damaged = bytearray(profile)
    damaged[len(damaged) // 2] ^= 0x01
    put_on_stick(state, "BAD.CMO", bytes(damaged))
    other = resealed(profile, lambda b: b.__setitem__(slice(PLATFORM_AT, PLATFORM_AT + PLATFORM_SIZE),
                                                      b"OTHER-BOARD".ljust(PLATFORM_SIZE, b"\0")))
    put_on_stick(state, "OTHER.CMO", other)
    board = boot(switches=["timeout=65535", "face=qv"], state=state)
    open_profiles(board, face_qv=True)
    board.screenshot(tmp_path / "page_again.png")
    save(board, ("ctrl", "f2"), "before", "_setting.txt", tmp_path / "listing_name.png")
    load(board, "BAD.CMO", "Quor User Profile failed to load the profile. /(File has been damaged)",
         tmp_path / "damaged.png")
    load(board, "OTHER.CMO", "Quor User Profile failed to load the profile. /(File is not for this platform)",
         tmp_path / "other.png")
    save(board, ("ctrl", "f2"), "refused", "_setting.txt", tmp_path / "listing_again.png")
    load(board, "A.CMO", "BIOS settings loaded successfully!", tmp_path / "loaded.png")
    save(board, ("ctrl", "f2"), "after", "_setting.txt", tmp_path / "listing_last.png")
    log = board.log()
    assert "board: profile: file of %d bytes damaged" % len(damaged) in log, log
    assert "board: profile: file of %d bytes another platform" % len(other) in log, log
    leave(board)
    board.stop()

    files = board.stick_files()
    before, refused, after = (listing(files, n) for n in ("before", "refused", "after"))
    assert len(before) > 20, before
    assert refused == before
    changed = [(b, a) for b, a in zip(before, after) if b != a]
    assert len(after) == len(before)
    assert [b.startswith(QV_LINE + " [") for b, _ in changed] == [True], changed
    assert set(files) >= {"/A.CMO", "/BAD.CMO", "/OTHER.CMO"} and not any(n.endswith(".new") for n in files)


def test_without_a_stick_the_tools_say_so(boot, tmp_path):
    """The stick taken out: F12 and the profile row each tell the user, and no page opens."""
    board = boot(switches=["timeout=65535"])
    board.wait_for_log(r"^signal: PostWaitStart ")
    board.qmp.command("eject", device="stick", force=True)
    board.press("delete")
    board.wait_for_log(READY)
    board.wait_for_text(r"(?i)quor setup utility")
    board.press("f12")
    board.wait_for_log(r"^debug: Screen capture: box Please ensure that USB flash drive with available ")
    board.screenshot(tmp_path / "capture.png")
    board.press("ret")
    tools_tab(board)
    for _ in range(PROFILE_ROW):
        press(board, "down")
    board.press("ret")
    box(board, "Please ensure that USB flash drive with corresponding /files is plugged in, and try again.", 0,
        tmp_path / "profiles.png")
    board.wait_for_log(r"^board: profile page closed: refused$")
    assert "Profiles: open" not in board.log()
