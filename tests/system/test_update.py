"""The internet update client against real peers: the board's test program (update=...) fetches the index, downloads
a 16 MiB release and copies it to the stick, by DHCP, by a fixed address and by PPPoE with PAP and CHAP. Each
way to fail ends the attempt with nothing on the stick, and the next attempt in the same boot succeeds."""

import random
import re
import subprocess
import time
import uuid
import zlib

import pytest

from board import put_on_stick
from network import INDEX_PATH, TestNetwork

ARCHIVE_PATH = "/Quor/releases/Q1005.zip"
ENTRY = "E1005.CAP"
IMAGE_BYTES = 16 * 1024 * 1024
ATTEMPT = r"^board: update attempt (succeeded|failed)$"
WAITING = r"^board: update waiting for a key$"
KEY = r"^board: key scan "
ATTEMPT_SECONDS = 240  # a 16 MiB download under emulation, with room for a loaded machine
INDEX = ("<version> 1003\r\n<release-date> 01/06/2026\r\n<path> /Quor/releases/Q1003.zip\r\n"
         "<version> 1005\r\n<release-date> 01/02/2027\r\n<path> %s\r\n" % ARCHIVE_PATH).encode()


@pytest.fixture(scope="module")
def release(tmp_path_factory):
    """The image and its archive, made with zip."""
    folder = tmp_path_factory.mktemp("release")
    image = random.Random(1005).randbytes(IMAGE_BYTES)
    (folder / ENTRY).write_bytes(image)
    subprocess.run(["zip", "-j", "-q", str(folder / "release.zip"), str(folder / ENTRY)], check=True)
    return image, (folder / "release.zip").read_bytes()


@pytest.fixture
def network(tmp_path):
    net = TestNetwork(tmp_path / "network")
    yield net
    net.close()


def damaged(archive):
    """The archive with one byte of its compressed data changed."""
    changed = bytearray(archive)
    changed[len(changed) // 2] ^= 0x55
    return bytes(changed)


class Attempts:
    """The attempts of one boot: each returns its result and the lines it logged."""

    def __init__(self, board):
        self.board = board
        self.seen = 0

    def _nth(self, pattern, count, seconds):
        """Waits until the log holds count lines matching pattern; returns the matches."""
        wanted = re.compile(pattern, re.MULTILINE)
        deadline = time.monotonic() + seconds
        while True:
            found = list(wanted.finditer(self.board.log()))
            if len(found) >= count:
                return found
            if time.monotonic() > deadline:
                raise AssertionError("no %d lines %r within %d s; the log:\n%s" % (count, pattern, seconds,
                                                                                   self.board.log()))
            time.sleep(0.2)

    def retry(self):
        """Presses Enter once the last attempt waits for it, again if a loaded machine lost the key."""
        self._nth(WAITING, self.seen, 30)
        keys = len(re.findall(KEY, self.board.log(), re.MULTILINE))
        for _ in range(5):
            self.board.press("ret")
            try:
                self._nth(KEY, keys + 1, 5)
                return
            except AssertionError:
                pass
        raise AssertionError("the board took no key; the log:\n%s" % self.board.log())

    def result(self, seconds=ATTEMPT_SECONDS):
        found = self._nth(ATTEMPT, self.seen + 1, seconds)
        start = found[self.seen - 1].end() if self.seen else 0
        lines = self.board.log()[start:found[self.seen].end()].splitlines()
        self.seen += 1
        return found[self.seen - 1].group(1), lines

    def next(self):
        self.retry()
        return self.result()

    def wait_current(self, pattern, seconds=ATTEMPT_SECONDS):
        """Waits for a line of the attempt that runs now."""
        wanted = re.compile(pattern, re.MULTILINE)
        deadline = time.monotonic() + seconds
        while True:
            log = self.board.log()
            done = list(re.finditer(ATTEMPT, log, re.MULTILINE))
            start = done[self.seen - 1].end() if self.seen else 0
            if wanted.search(log, start):
                return
            if time.monotonic() > deadline:
                raise AssertionError("no %r within %d s; the log:\n%s" % (pattern, seconds, log))
            time.sleep(0.1)


def failed_at(lines):
    return [line.split(" at ", 1)[1].split(":")[0] for line in lines if line.startswith("board: update failed at ")]


def assert_downloaded(lines, image):
    progress = [int(m.group(1)) for m in (re.match(r"^board: update progress (\d+)%$", l) for l in lines) if m]
    assert len(progress) >= 5 and progress == sorted(progress), progress
    assert progress[-1] >= 90
    done = [l for l in lines if l.startswith("board: update downloaded ")]
    assert done == ["board: update downloaded %d bytes, crc 0x%X, named %s" % (len(image), zlib.crc32(image), ENTRY)]


def test_dhcp_download_survives_each_server_fault(boot, network, release):
    image, archive = release
    network.put(ARCHIVE_PATH, damaged(archive))
    network.start_dnsmasq()
    network.start_nginx()
    board = boot(switches=["update=dhcp"], network=network)
    attempts = Attempts(board)

    # No index on the server: a 404.
    result, lines = attempts.result()
    assert result == "failed" and failed_at(lines) == ["index"], lines
    assert any(re.match(r"^board: update link dhcp 192\.0\.2\.1\d\d gateway 192\.0\.2\.1$", l) for l in lines), lines
    # The client's own debug lines say why: the server's 404.
    assert "debug: Update client: index failed, 0x800000000000000E" in lines, lines

    # A damaged archive: downloaded, refused on unpacking.
    network.put(INDEX_PATH, INDEX)
    result, lines = attempts.next()
    assert result == "failed" and failed_at(lines) == ["download"], lines
    assert "board: update index 2 releases, newest 1005 at %s" % ARCHIVE_PATH in lines
    assert board.stick_files() == {}

    # The server killed in mid-download.
    network.put(ARCHIVE_PATH, archive)
    attempts.retry()
    attempts.wait_current(r"^board: update progress [2-9]\d%$")
    network.stop("nginx", kill=True)
    result, lines = attempts.result()
    assert result == "failed" and failed_at(lines) == ["download"], lines
    assert board.stick_files() == {}

    # Back up: the retry succeeds.
    network.start_nginx()
    result, lines = attempts.next()
    assert result == "succeeded", lines
    assert_downloaded(lines, image)
    board.stop()
    assert board.stick_files() == {"/" + ENTRY: image}


def test_fixed_address_after_an_unknown_host(boot, network, release, tmp_path):
    image, archive = release
    network.put(INDEX_PATH, INDEX)
    network.put(ARCHIVE_PATH, archive)
    network.start_dnsmasq(names=False, dhcp=False)
    network.start_nginx()
    state = tmp_path / "state"
    # An older, longer file of the same name is replaced whole.
    put_on_stick(state, ENTRY, b"\xAA" * (IMAGE_BYTES + 5000))
    board = boot(switches=["update=fixed", "ip=192.0.2.20", "netmask=255.255.255.0", "gateway=192.0.2.1",
                           "dns=192.0.2.1"], network=network, state=state)
    attempts = Attempts(board)

    result, lines = attempts.result()
    assert result == "failed" and failed_at(lines) == ["name lookup"], lines
    assert "board: update link fixed 192.0.2.20" in lines

    network.start_dnsmasq(dhcp=False)
    result, lines = attempts.next()
    assert result == "succeeded", lines
    assert_downloaded(lines, image)
    board.stop()
    assert board.stick_files() == {"/" + ENTRY: image}


@pytest.mark.parametrize("auth", ["pap", "chap"])
def test_pppoe_after_no_concentrator_and_a_wrong_password(boot, network, release, auth):
    image, archive = release
    network.put(INDEX_PATH, INDEX)
    network.put(ARCHIVE_PATH, archive)
    network.start_dnsmasq(dhcp=False)
    network.start_nginx()
    board = boot(switches=["update=pppoe", "pppoe_user=quor", "pppoe_password=s3cret-Pw"], network=network)
    attempts = Attempts(board)

    result, lines = attempts.result()
    assert result == "failed" and failed_at(lines) == ["pppoe discovery"], lines

    network.start_pppoe("quor", "another-password", auth)
    result, lines = attempts.next()
    assert result == "failed" and failed_at(lines) == ["pppoe session"], lines

    network.start_pppoe("quor", "s3cret-Pw", auth)
    result, lines = attempts.next()
    assert result == "succeeded", lines
    assert any(re.match(r"^board: update link pppoe \d+\.\d+\.\d+\.\d+ dns \d+\.\d+\.\d+\.\d+$", l) for l in lines)
    assert_downloaded(lines, image)
    assert "s3cret" not in board.log()
    board.stop()
    assert board.stick_files() == {"/" + ENTRY: image}


def test_with_the_network_stack_off_no_controller_serves_the_client(boot, network):
    network.start_dnsmasq()
    board = boot(switches=["update=dhcp", "network_stack=off"], network=network)
    result, lines = Attempts(board).result(seconds=60)
    assert result == "failed" and failed_at(lines) == ["dhcp controllers"], lines
    assert "board: network stack off" in board.log().splitlines()
    assert "board: seeded NetworkStackVar" in board.log().splitlines()
    board.stop()
    assert board.variable("NetworkStackVar", uuid.UUID("D1405D16-7AFC-4695-BB12-41459D3695A2")) == bytes(8)
