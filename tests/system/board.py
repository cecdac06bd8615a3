"""Drives one headless boot of the reference board: its log, keys, pointer, screen, variables and stick."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from qmp import Qmp
import variable_store

REPO = Path(__file__).resolve().parents[2]
LAUNCH = REPO / "tools" / "qemu" / "launch.py"
sys.path.insert(0, str(LAUNCH.parent))
FIRMWARE = REPO / "build" / "firmware"
PYTHON = "/usr/bin/python3"

BOOT_SECONDS = 60  # to the launcher under emulation, with room for a loaded machine running boots side by side
POINTER_RANGE = 0x7FFF  # absolute axes of the USB tablet


class BoardError(AssertionError):
    pass


class Board:
    def __init__(self, state, firmware=FIRMWARE, switches=(), qemu_args=(), network=None):
        """network: a test network (network.py) whose tap interface becomes the board's network controller."""
        self.state = Path(state)
        self.state.mkdir(parents=True, exist_ok=True)
        self.firmware = Path(firmware)
        self._screen_size = None
        # A socket path must stay short; the state folder may be deep.
        self._socket_dir = tempfile.mkdtemp(prefix="quor-qmp-")
        self.socket = Path(self._socket_dir) / "qmp"
        log = self.state / "debug.log"
        self._log_start = log.stat().st_size if log.exists() else 0
        command = [PYTHON, str(LAUNCH), "--headless", "--qmp", str(self.socket), "--state", str(self.state),
                   "--firmware", str(self.firmware)]
        # Setup opens on its Qv Mode page; the tests see the Advanced Mode page first unless they ask for a face.
        if not any(str(switch).startswith("face=") for switch in switches):
            switches = list(switches) + ["face=advanced"]
        for switch in switches:
            command += ["--board", switch]
        if network is not None:
            command = network.inside(command + ["--tap", network.tap])
        if qemu_args:
            command += ["--"] + list(qemu_args)
        self._stderr = open(self.state / "qemu.stderr", "w")
        self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=self._stderr, stderr=self._stderr)
        try:
            self.qmp = Qmp(self.socket, self._deadline(30))
        except Exception:
            self.stop()
            raise BoardError("QEMU did not start: %s" % self._qemu_errors())

    @staticmethod
    def _deadline(seconds):
        return time.monotonic() + seconds

    def _qemu_errors(self):
        self._stderr.flush()
        return (self.state / "qemu.stderr").read_text(errors="replace").strip()

    # The log.

    def log(self):
        """What the board logged in this run."""
        with open(self.state / "debug.log", "rb") as f:
            f.seek(self._log_start)
            return f.read().decode("ascii", errors="replace")

    def wait_for_log(self, pattern, seconds=BOOT_SECONDS):
        """Waits for a line matching the regular expression; returns the match."""
        wanted = re.compile(pattern, re.MULTILINE)
        deadline = self._deadline(seconds)
        while True:
            found = wanted.search(self.log())
            if found:
                return found
            if self.process.poll() is not None:
                raise BoardError("QEMU ended before %r: %s\n%s" % (pattern, self._qemu_errors(), self.log()))
            if time.monotonic() > deadline:
                raise BoardError("no %r within %d s; the log:\n%s" % (pattern, seconds, self.log()))
            time.sleep(0.1)

    # Input.

    def press(self, *keys, hold_ms=100):
        """Presses keys together, named as QEMU's key codes: "f2", "ret", "esc", "ctrl", "a", "kp_decimal"."""
        self.qmp.command("send-key", keys=[{"type": "qcode", "data": k} for k in keys], **{"hold-time": hold_ms})

    def leave_setup(self):
        """Waits until the graphical setup takes keys, then leaves it without saving: Esc, and Enter on the
        question that it asks; setup then stands on its start page, which Esc leaves."""
        self.wait_for_log(r"^debug: Setup: ready$")
        asked = self.log().count("debug: Setup: key 13 drawn")
        self.press("esc")
        deadline = self._deadline(60)
        while self.log().count("debug: Setup: key 13 drawn") == asked:
            if time.monotonic() > deadline:
                raise BoardError("setup did not take Esc; the log:\n%s" % self.log())
            time.sleep(0.05)
        self.press("ret")
        self.leave_start_page()

    def leave_start_page(self):
        """After the setup pages were left without saving: Esc on the start page leaves setup. Nothing when setup
        left without showing it."""
        deadline = self._deadline(60)
        while True:
            log = self.log()
            shown = log.count("debug: Setup: start page shown")
            if shown > log.count("debug: Setup: start page left"):
                break
            if log.count("debug: Boot: setup left") >= log.count("debug: Setup: ready"):
                return
            if time.monotonic() > deadline:
                raise BoardError("setup did not show its start page; the log:\n%s" % log)
            time.sleep(0.05)
        while self.log().count("debug: Setup: start page left") < shown:
            self.press("esc")
            inner = self._deadline(10)
            while self.log().count("debug: Setup: start page left") < shown and time.monotonic() < inner:
                time.sleep(0.1)
            if time.monotonic() > deadline:
                raise BoardError("the start page did not take Esc; the log:\n%s" % self.log())

    def type_text(self, text):
        names = {" ": "spc", "\n": "ret", ".": "dot", ",": "comma", "-": "minus", "/": "slash"}
        for c in text:
            if c.isupper():
                self.press("shift", c.lower())
            else:
                self.press(names.get(c, c))

    def screen_size(self):
        """The screen's width and height in pixels, as the last screenshot found them (one is taken if none was)."""
        if self._screen_size is None:
            with tempfile.TemporaryDirectory() as folder:
                self.screenshot(Path(folder) / "size.png")
        return self._screen_size

    def move_pointer(self, x, y):
        """Moves the tablet's pointer to the screen pixel (x, y)."""
        width, height = self.screen_size()
        self.qmp.command("input-send-event", events=[
            {"type": "abs", "data": {"axis": "x", "value": x * POINTER_RANGE // max(1, width - 1)}},
            {"type": "abs", "data": {"axis": "y", "value": y * POINTER_RANGE // max(1, height - 1)}},
        ])

    def click(self, x, y, button="left"):
        self.move_pointer(x, y)
        for down in (True, False):
            self.qmp.command("input-send-event", events=[{"type": "btn", "data": {"down": down, "button": button}}])

    # The screen.

    def screenshot(self, path):
        """Saves the screen as a PNG; returns its path."""
        from PIL import Image

        path = Path(path)
        raw = path.with_suffix(".ppm")
        self.qmp.command("screendump", filename=str(raw))
        with Image.open(raw) as image:
            self._screen_size = image.size
            image.save(path)
        raw.unlink()
        return path

    def screen_text(self, box=None):
        """The screen's text as Tesseract reads it; box (left, top, right, bottom) reads only that part, as light
        text on a dark ground."""
        with tempfile.TemporaryDirectory() as folder:
            shot = self.screenshot(Path(folder) / "screen.png")
            if box is not None:
                from PIL import Image, ImageOps

                # Light text on the setup's dark ground reads best as dark text on light, twice as large.
                with Image.open(shot) as image:
                    part = ImageOps.invert(image.crop(box).convert("L"))
                    part.resize((part.width * 2, part.height * 2)).save(shot)
            # One thread: on a machine busy with other boots, Tesseract's threads wait on each other for minutes.
            env = dict(os.environ, OMP_THREAD_LIMIT="1")
            read = subprocess.run(["tesseract", str(shot), "stdout"], capture_output=True, text=True, env=env)
            if read.returncode != 0:
                raise BoardError("tesseract failed: %s" % read.stderr)
            return read.stdout

    def wait_for_text(self, pattern, seconds=BOOT_SECONDS, box=None):
        wanted = re.compile(pattern)
        deadline = self._deadline(seconds)
        while True:
            text = self.screen_text(box)
            if wanted.search(text):
                return text
            if time.monotonic() > deadline:
                raise BoardError("no %r on the screen within %d s; it reads:\n%s" % (pattern, seconds, text))

    # After the run.

    def stop(self):
        """Ends the machine; the state folder then holds what it wrote."""
        if getattr(self, "qmp", None) is not None:
            try:
                self.qmp.command("quit")
            except Exception:
                pass
            self.qmp.close()
            self.qmp = None
        if self.process.poll() is None:
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self._stderr.close()
        shutil.rmtree(self._socket_dir, ignore_errors=True)

    def variables(self):
        """The stored variables, {(name, guid): Variable}; only meaningful once stopped."""
        return variable_store.read_variable_file(self.state / "vars.fd")

    def variable(self, name, guid=variable_store.GLOBAL):
        """One stored variable's data, or None; only meaningful once stopped."""
        found = self.variables().get((name, guid))
        return None if found is None else found.data

    def stick_files(self):
        """The stick's files, {path: bytes}, read with mtools."""
        image = str(self.state / "usb.img")
        env = dict(os.environ, MTOOLS_SKIP_CHECK="1")
        listing = subprocess.run(["mdir", "-i", image, "-/", "-b"], capture_output=True, text=True, env=env)
        if listing.returncode != 0:
            # A bare listing of an empty volume fails; the plain one tells emptiness from damage.
            plain = subprocess.run(["mdir", "-i", image], capture_output=True, text=True, env=env)
            if plain.returncode == 0 and "No files" in plain.stdout:
                return {}
            raise BoardError("mdir failed: %s" % listing.stderr)
        files = {}
        for line in listing.stdout.splitlines():
            name = line.strip()
            if not name or name.endswith("/"):
                continue
            read = subprocess.run(["mtype", "-i", image, name], capture_output=True, env=env)
            if read.returncode != 0:
                raise BoardError("mtype failed on %s" % name)
            files[name[2:] if name.startswith("::") else name] = read.stdout
        return files


def put_on_stick(state, path, data):
    """Writes a file onto the stick of a state folder before its board boots; folders are made as needed."""
    from launch import create_missing_state

    state = Path(state)
    create_missing_state(state)
    image = str(state / "usb.img")
    env = dict(os.environ, MTOOLS_SKIP_CHECK="1")
    parts = [p for p in path.strip("/").split("/") if p]
    for depth in range(1, len(parts)):
        folder = "::/" + "/".join(parts[:depth])
        if subprocess.run(["mdir", "-i", image, folder], capture_output=True, env=env).returncode != 0:
            subprocess.run(["mmd", "-i", image, folder], check=True, capture_output=True, env=env)
    with tempfile.NamedTemporaryFile() as f:
        f.write(data)
        f.flush()
        subprocess.run(["mcopy", "-o", "-i", image, f.name, "::/" + "/".join(parts)], check=True, capture_output=True,
                       env=env)
