"""The flash tool's update over the internet against real peers: the method page opens the dialog, the dialog brings
the link up by DHCP, by PPPoE or by a fixed address, fetches the board's index and downloads the newest release,
which the flash tool checks and flashes like a capsule from a drive. Every way to fail ends on the result panel with
nothing written, and the internet button of the tool tries again."""

import re
import subprocess
import time
import uuid

import pytest

from network import INDEX_PATH, TestNetwork
from test_flash import IMAGE_OFFSET, answer, box, flash_part, open_tool, sample_capsule

ARCHIVE_PATH = "/Quor/releases/Q1004.zip"
ENTRY = "E1004.CAP"
SWITCHES = ["timeout=65535", "flash-tool=open", "internet-update=offered"]
RESULT_PANEL = "ab87a"
DOWNLOAD_PANEL = "ab871"
ERASED = b"\xff"
NETWORK_STACK = uuid.UUID("D1405D16-7AFC-4695-BB12-41459D3695A2")

# Where the pointer finds the method page's "via Internet" and the tool's internet button on the 1024 x 768 screen.
VIA_INTERNET = (512, 405)
INTERNET_BUTTON = (864, 35)
DIALOG = (192, 204, 832, 564)  # the dialog's panel, read as light text on dark


def index(version, path=ARCHIVE_PATH):
    return ("<version> 1003\r\n<release-date> 03/25/2019\r\n<path> /Quor/releases/Q1003.zip\r\n"
            "<version> %d\r\n<release-date> 06/14/2019\r\n<path> %s\r\n" % (version, path)).encode()


def archive(folder, capsule, name="release.zip"):
    """The capsule in a ZIP archive, made with zip."""
    (folder / ENTRY).write_bytes(capsule)
    subprocess.run(["zip", "-j", "-q", str(folder / name), str(folder / ENTRY)], check=True)
    return (folder / name).read_bytes()


@pytest.fixture
def network(tmp_path):
    net = TestNetwork(tmp_path / "network")
    yield net
    net.close()


def count(board, pattern):
    return len(re.findall(pattern, board.log(), re.M))


def wait_for_next(board, pattern, before, seconds=120):
    """Waits until the log holds more than `before` lines matching the pattern."""
    deadline = time.monotonic() + seconds
    while count(board, pattern) <= before:
        assert time.monotonic() < deadline, "no new %r within %d s; the log:\n%s" % (pattern, seconds, board.log())
        time.sleep(0.2)


def open_from_method_page(board):
    open_tool(board)
    board.wait_for_log(r"^debug: Flash tool: method page shown$")
    time.sleep(2)  # the page slid in
    before = count(board, r"^debug: Flash tool: method 2 marked$")
    board.click(*VIA_INTERNET)
    wait_for_next(board, r"^debug: Flash tool: method 2 marked$", before)
    board.click(*VIA_INTERNET)


def dialog_opened(board, before):
    wait_for_next(board, r"^debug: Internet update: dialog open$", before)
    time.sleep(1)


def connect_by_dhcp(board):
    """On the mode panel, DHCP has the focus: the first Enter marks it, the second connects."""
    before = count(board, r"^debug: Internet update: mode 1 marked$")
    board.press("ret")
    wait_for_next(board, r"^debug: Internet update: mode 1 marked$", before)
    board.press("ret")


def panel(board, which, before, shot, seconds=120):
    wait_for_next(board, r"^debug: Internet update: panel %s$" % which, before, seconds)
    time.sleep(1)
    board.screenshot(shot)


def result(board, before, text, shot):
    panel(board, RESULT_PANEL, before, shot)
    board.wait_for_text(text, box=DIALOG)


def again(board):
    """From the result panel back to the tool, and its internet button."""
    board.press("ret")
    board.wait_for_text(r"QV Flash 3 Utility")
    before = count(board, r"^debug: Internet update: dialog open$")
    board.click(*INTERNET_BUTTON)
    dialog_opened(board, before)


def test_dhcp_up_to_date_missing_index_damaged_tampered_then_flashed(boot, network, firmware, tmp_path):
    capsule = sample_capsule(firmware)
    tampered = bytearray(capsule)
    tampered[len(tampered) - 1000] ^= 0x01
    releases = tmp_path / "releases"
    releases.mkdir()
    sound = archive(releases, capsule)
    changed = archive(releases, bytes(tampered), "tampered.zip")
    damaged = bytearray(sound)
    damaged[len(damaged) // 2] ^= 0x55
    network.put(INDEX_PATH, index(1003))
    network.start_dnsmasq(names=False)
    network.start_nginx()
    board = boot(switches=SWITCHES, network=network)

    # The name server does not know the update server.
    before = count(board, RESULT_PANEL)
    open_from_method_page(board)
    dialog_opened(board, 0)
    board.screenshot(tmp_path / "modes.png")
    connect_by_dhcp(board)
    result(board, before, r"Connection Failed", tmp_path / "unknown_host.png")
    assert "debug: Internet update: attempt ended, reason 1" in board.log()

    # The running version is the newest: ":)", and the link stays up.
    network.start_dnsmasq()
    before = count(board, RESULT_PANEL)
    again(board)
    connect_by_dhcp(board)
    result(board, before, r"already up to date", tmp_path / "up_to_date.png")
    assert "debug: Internet update: newest release 1003, running 1003" in board.log()

    # No index on the server: the connection of the last attempt asks at once and ends on a 404.
    network.remove(INDEX_PATH)
    before = count(board, RESULT_PANEL)
    again(board)
    result(board, before, r"File not found", tmp_path / "no_index.png")
    assert "debug: Internet update: attempt ended, reason 2" in board.log()

    # A damaged archive: downloaded, refused on unpacking, nothing on the stick.
    network.put(INDEX_PATH, index(1004))
    network.put(ARCHIVE_PATH, bytes(damaged))
    before_download = count(board, DOWNLOAD_PANEL)
    again(board)
    connect_by_dhcp(board)
    panel(board, DOWNLOAD_PANEL, before_download, tmp_path / "download.png")
    board.wait_for_text(r"Q1004\.zip", box=DIALOG)
    before = count(board, RESULT_PANEL)
    board.press("ret")
    result(board, before, r"File not found", tmp_path / "damaged.png")
    assert "debug: Internet update: attempt ended, reason 3" in board.log()
    assert "debug: Internet update: downloading /Quor/releases/Q1004.zip" in board.log()

    # A sound archive with a changed image: the flash tool refuses it before its driver starts.
    network.put(ARCHIVE_PATH, changed)
    before_download = count(board, DOWNLOAD_PANEL)
    again(board)
    connect_by_dhcp(board)
    panel(board, DOWNLOAD_PANEL, before_download, tmp_path / "download_again.png")
    board.press("ret")
    box(board, "Selected file is not a proper BIOS!", tmp_path / "refused.png")
    assert "capsule driver: started" not in board.log()
    board.press("ret")

    # The sound release: a rising percentage, the check, the flash and the reset.
    network.put(ARCHIVE_PATH, sound)
    before_download = count(board, DOWNLOAD_PANEL)
    board.wait_for_text(r"QV Flash 3 Utility")
    before_open = count(board, r"^debug: Internet update: dialog open$")
    board.click(*INTERNET_BUTTON)
    dialog_opened(board, before_open)
    panel(board, DOWNLOAD_PANEL, before_download, tmp_path / "download_sound.png")
    board.press("ret")
    box(board, "Download successfully!/BIOS information:/  Model: QUOR-QEMU/  Ver. 1004/  Date: 06/14/2019",
        tmp_path / "confirm.png", seconds=240)
    last = board.log().rsplit("debug: Internet update: downloading ", 1)[1]
    progress = [int(p) for p in re.findall(r"^debug: Internet update: progress (\d+)%$", last, re.M)]
    assert progress and progress == sorted(progress), progress
    answer(board, True, tmp_path / "yes.png")
    board.wait_for_log(r"^flash: wrote \d+ bytes of version 1004$", seconds=120)
    box(board, "Update successfully! System will be reset!", tmp_path / "done.png")
    image = capsule[IMAGE_OFFSET:]
    assert flash_part(board)[:len(image)] == image
    board.stop()
    assert board.stick_files().get("/" + ENTRY) == capsule


def enter_setup(board):
    board.wait_for_log(r"^signal: PostWaitStart ")
    board.press("delete")
    board.wait_for_log(r"^debug: Setup: ready$")


def test_with_the_network_stack_off_yes_restarts_into_the_flash_tool(boot, network, tmp_path):
    """Without the flash-tool switch: the tool is opened from the Tools tab, and only the dialog's own
    EnterQvUpdate brings it back after the restart."""
    network.start_dnsmasq()
    board = boot(switches=["timeout=65535", "internet-update=offered", "network_stack=off"], network=network)
    enter_setup(board)
    board.wait_for_text(r"(?i)quor setup utility")
    board.click(497, 99)  # the Tools tab
    board.wait_for_text(r"QV Flash 3")
    board.press("down")
    time.sleep(1)
    board.press("ret")
    board.wait_for_log(r"^debug: Flash tool: method page shown$")
    time.sleep(2)
    board.click(*VIA_INTERNET)
    board.wait_for_log(r"^debug: Flash tool: method 2 marked$")
    board.click(*VIA_INTERNET)
    board.wait_for_log(r"^debug: Internet update: the network stack is off$")
    time.sleep(1)
    board.wait_for_text(r"network-related", box=(100, 150, 924, 620))
    starts = count(board, r"^board: calling MainStart")
    answer(board, True, tmp_path / "question.png")
    board.wait_for_log(r"^debug: Internet update: network stack on, restarting into the flash tool$")
    wait_for_next(board, r"^board: calling MainStart", starts, seconds=120)
    # The next start has the stack, and entering setup goes straight to the tool and its method page.
    board.wait_for_log(r"^board: network stack on$")
    shown = count(board, r"^debug: Flash tool: method page shown$")
    enter_setup(board)
    wait_for_next(board, r"^debug: Flash tool: method page shown$", shown)
    time.sleep(2)
    board.screenshot(tmp_path / "again.png")
    board.stop()
    assert board.variable("NetworkStackVar", NETWORK_STACK)[0] == 1


# The mode panel's PPPoE button and the PPPoE panel's OK on the 1024 x 768 screen.
PPPOE_MODE = (512, 393)
PANEL_OK = (748, 527)


def slowly(board, text):
    for c in text:
        board.type_text(c)
        time.sleep(0.15)


def connect_by_pppoe(board, user, password, shot):
    """PPPoE's button twice, then the account, the password and OK."""
    before = count(board, r"^debug: Internet update: panel ab83f$")
    board.click(*PPPOE_MODE)
    board.wait_for_log(r"^debug: Internet update: mode 2 marked$")
    board.click(*PPPOE_MODE)
    panel(board, "ab83f", before, shot)
    slowly(board, user)
    board.press("down")
    time.sleep(0.5)
    slowly(board, password)
    time.sleep(0.5)
    board.screenshot(shot.with_name("typed_" + shot.name))
    board.click(*PANEL_OK)


@pytest.mark.parametrize("auth", ["pap", "chap"])
def test_pppoe_after_no_concentrator_and_a_wrong_password(boot, network, firmware, tmp_path, auth):
    capsule = sample_capsule(firmware)
    releases = tmp_path / "releases"
    releases.mkdir()
    network.put(INDEX_PATH, index(1004))
    network.put(ARCHIVE_PATH, archive(releases, capsule))
    network.start_dnsmasq(dhcp=False)
    network.start_nginx()
    board = boot(switches=SWITCHES, network=network)
    open_from_method_page(board)
    dialog_opened(board, 0)

    # No concentrator answers.
    before = count(board, RESULT_PANEL)
    connect_by_pppoe(board, "quor", "s3cret-Pw", tmp_path / "pppoe.png")
    result(board, before, r"Connection Failed", tmp_path / "no_concentrator.png")

    # The concentrator refuses the password.
    network.start_pppoe("quor", "another-password", auth)
    before = count(board, RESULT_PANEL)
    again(board)
    connect_by_pppoe(board, "quor", "s3cret-Pw", tmp_path / "pppoe_again.png")
    result(board, before, r"Connection Failed", tmp_path / "refused.png")

    # The right password: the index, the download and the flash tool's question.
    network.start_pppoe("quor", "s3cret-Pw", auth)
    before = count(board, DOWNLOAD_PANEL)
    again(board)
    connect_by_pppoe(board, "quor", "s3cret-Pw", tmp_path / "pppoe_right.png")
    panel(board, DOWNLOAD_PANEL, before, tmp_path / "download.png")
    assert re.search(r"^debug: Internet update: link up, station \d+\.\d+\.\d+\.\d+$", board.log(), re.M)
    board.press("ret")
    box(board, "Download successfully!/BIOS information:/  Model: QUOR-QEMU/  Ver. 1004/  Date: 06/14/2019",
        tmp_path / "confirm.png", seconds=240)
    assert "s3cret" not in board.log()
    answer(board, False, tmp_path / "no.png")
    board.stop()
    assert board.stick_files().get("/" + ENTRY) == capsule
    assert set(flash_part(board)) == set(ERASED)


def octets(board, rows):
    """Types the four rows of octets, box after box."""
    for r, row in enumerate(rows):
        for i, octet in enumerate(row.split(".")):
            slowly(board, octet)
            if r < 3 or i < 3:
                board.press("down")
                time.sleep(0.3)


def test_fixed_address_after_an_unknown_host(boot, network, firmware, tmp_path):
    """An unknown host leaves the fixed address panel as it was; OK again, once the name is known, goes on."""
    capsule = sample_capsule(firmware)
    releases = tmp_path / "releases"
    releases.mkdir()
    network.put(INDEX_PATH, index(1004))
    network.put(ARCHIVE_PATH, archive(releases, capsule))
    network.start_dnsmasq(names=False, dhcp=False)
    network.start_nginx()
    board = boot(switches=SWITCHES, network=network)
    open_from_method_page(board)
    dialog_opened(board, 0)
    before = count(board, r"^debug: Internet update: panel ab849$")
    board.click(512, 441)
    board.wait_for_log(r"^debug: Internet update: mode 3 marked$")
    board.click(512, 441)
    panel(board, "ab849", before, tmp_path / "fixed.png")
    octets(board, ["192.0.2.20", "255.255.255.0", "192.0.2.1", "192.0.2.1"])
    board.screenshot(tmp_path / "typed.png")
    board.click(*PANEL_OK)
    board.wait_for_log(r"^debug: Internet update: the update server's name was not found: ")
    board.wait_for_log(r"^debug: Internet update: link up, station 192\.0\.2\.20$")
    assert "debug: Internet update: attempt ended" not in board.log()

    network.start_dnsmasq(dhcp=False)
    before = count(board, DOWNLOAD_PANEL)
    board.click(*PANEL_OK)
    panel(board, DOWNLOAD_PANEL, before, tmp_path / "download.png")
    board.press("ret")
    box(board, "Download successfully!/BIOS information:/  Model: QUOR-QEMU/  Ver. 1004/  Date: 06/14/2019",
        tmp_path / "confirm.png", seconds=240)
    answer(board, False, tmp_path / "no.png")
    board.stop()
    assert board.stick_files().get("/" + ENTRY) == capsule
