"""A test network for the board's network controller: a network namespace of its own with a tap interface, and
real peers in it from Debian's packages: dnsmasq (DHCP and DNS), nginx (the update server) and pppoe-server with
slirp (a PPPoE access concentrator). Nothing leaves the namespace.

The board's build settings point at it: the update server is updates.quor-board.test, the name server 192.0.2.1
(the documentation range, reserved for examples)."""

import itertools
import os
import signal
import subprocess
import time
from pathlib import Path

HOST = "updates.quor-board.test"
MODEL = "QUOR-QEMU"
INDEX_PATH = "/Quor/updates/preview/%s.idx" % MODEL
SERVER = "192.0.2.1"
PREFIX = 24
DHCP_RANGE = ("192.0.2.100", "192.0.2.150")
FIXED_ADDRESS = "192.0.2.20"
TAP = "qtap0"
_numbers = itertools.count()

NGINX_CONFIG = """daemon off;
user root;
worker_processes 1;
pid {dir}/nginx.pid;
error_log {dir}/nginx.error.log;
events {{ worker_connections 64; }}
http {{
  access_log {dir}/nginx.access.log;
  client_body_temp_path {dir}/body;
  proxy_temp_path {dir}/proxy;
  fastcgi_temp_path {dir}/fastcgi;
  uwsgi_temp_path {dir}/uwsgi;
  scgi_temp_path {dir}/scgi;
  types {{ application/zip zip; text/plain idx; }}
  server {{
    listen {server}:80;
    root {root};
  }}
}}
"""

# pppoe-server runs this for each session as its pppd, with "pty COMMAND" first: COMMAND relays the session as
# asynchronous PPP on its standard input and output. Slirp speaks PPP on a raw pty joined to it and carries the IP
# traffic to the namespace's own addresses.
PPP_WRAPPER = """#!/usr/bin/python3
import os, pty, subprocess, sys, tty
master, slave = pty.openpty()
tty.setraw(slave)
log = open({log!r}, "ab")
slirp = subprocess.Popen(["slirp-fullbolt", "-P", "dns {server}"] + {auth!r}, stdin=slave, stdout=slave, stderr=log)
relay = subprocess.Popen(sys.argv[2], shell=True, stdin=master, stdout=master, stderr=log, start_new_session=True)
# A session outlives the server that started it: the test network ends it by these ids.
with open({pids!r}, "a") as pids:
    pids.write("%d %d %d\\n" % (os.getpid(), slirp.pid, relay.pid))
os.close(slave)
os.close(master)
try:
    relay.wait()
finally:
    slirp.kill()
    slirp.wait()
"""


def run(*command):
    done = subprocess.run(list(command), capture_output=True, text=True)
    if done.returncode != 0:
        raise RuntimeError("%s failed: %s" % (" ".join(command), done.stderr.strip()))
    return done.stdout


class TestNetwork:
    __test__ = False  # not a test class

    def __init__(self, folder):
        self.folder = Path(folder)
        self.folder.mkdir(parents=True, exist_ok=True)
        self.name = "quor-%d-%d" % (os.getpid(), next(_numbers))
        self.tap = TAP
        self.root = self.folder / "www"
        self.root.mkdir(exist_ok=True)
        self.peers = {}
        self.sessions = self.folder / "ppp-sessions"  # the processes of each PPPoE session, a line each
        run("ip", "netns", "add", self.name)
        try:
            self.exec("ip", "link", "set", "lo", "up")
            self.exec("ip", "tuntap", "add", "dev", TAP, "mode", "tap")
            self.exec("ip", "addr", "add", "%s/%d" % (SERVER, PREFIX), "dev", TAP)
            self.exec("ip", "link", "set", TAP, "up")
        except Exception:
            self.close()
            raise

    def inside(self, command):
        return ["ip", "netns", "exec", self.name] + list(command)

    def exec(self, *command):
        return run(*self.inside(command))

    # The update server's files.

    def put(self, path, data):
        target = self.root / path.lstrip("/")
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_bytes(data)

    def remove(self, path):
        (self.root / path.lstrip("/")).unlink(missing_ok=True)

    # Peers.

    def _start(self, name, command, ready=None):
        self.stop(name)
        log = open(self.folder / ("%s.log" % name), "ab")
        process = subprocess.Popen(self.inside(command), stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                   start_new_session=True)
        self.peers[name] = (process, log)
        if ready is not None:
            deadline = time.monotonic() + 10
            while not ready():
                if process.poll() is not None:
                    raise RuntimeError("%s ended: %s" % (name, (self.folder / ("%s.log" % name)).read_text()))
                if time.monotonic() > deadline:
                    raise RuntimeError("%s did not get ready" % name)
                time.sleep(0.1)
        return process

    def stop(self, name, kill=False):
        """Ends a peer that this network started, by its process group."""
        entry = self.peers.pop(name, None)
        if entry is None:
            return
        process, log = entry
        if name == "pppoe":
            self._end_sessions()
        if process.poll() is None:
            os.killpg(process.pid, signal.SIGKILL if kill else signal.SIGTERM)
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
        log.close()

    def _end_sessions(self):
        """Ends the processes of the PPPoE sessions that the concentrator started, by the ids they wrote."""
        if not self.sessions.exists():
            return
        for line in self.sessions.read_text().splitlines():
            wrapper, slirp, relay = (int(pid) for pid in line.split())
            for end, pid in ((os.killpg, relay), (os.kill, slirp), (os.kill, wrapper)):
                try:
                    end(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
        self.sessions.unlink()

    def start_dnsmasq(self, names=True, dhcp=True):
        """DHCP on the tap interface and the name server; names=False leaves the update server unknown."""
        config = self.folder / "dnsmasq.conf"
        lines = ["interface=%s" % TAP, "bind-interfaces", "listen-address=%s" % SERVER, "no-resolv", "no-hosts",
                 "no-poll", "log-queries", "log-dhcp", "dhcp-leasefile=%s" % (self.folder / "leases"),
                 "pid-file=%s" % (self.folder / "dnsmasq.pid")]
        if dhcp:
            lines += ["dhcp-range=%s,%s,255.255.255.0,1h" % DHCP_RANGE, "dhcp-option=3,%s" % SERVER,
                      "dhcp-option=6,%s" % SERVER]
        if names:
            lines.append("address=/%s/%s" % (HOST, SERVER))
        config.write_text("\n".join(lines) + "\n")
        (self.folder / "leases").touch()
        self._start("dnsmasq", ["dnsmasq", "--keep-in-foreground", "--log-facility=-", "--user=root",
                                "--conf-file=%s" % config])
        time.sleep(0.3)

    def start_nginx(self):
        config = self.folder / "nginx.conf"
        config.write_text(NGINX_CONFIG.format(dir=self.folder, server=SERVER, root=self.root))
        self._start("nginx", ["nginx", "-c", str(config), "-p", str(self.folder)], ready=self._serves)

    def _serves(self):
        probe = subprocess.run(self.inside(["python3", "-c",
                                            "import socket; socket.create_connection(('%s', 80), 1).close()" % SERVER]),
                               capture_output=True)
        return probe.returncode == 0

    def start_pppoe(self, user, password, auth):
        """An access concentrator with Service-Name BIOS whose PPP side (slirp) authenticates by PAP or CHAP."""
        home = self.folder / "ppp-home"
        home.mkdir(exist_ok=True)
        secret = '"%s" * "%s" 10.0.2.15\n' % (user, password)
        for name in (".pap-secrets", ".chap-secrets"):
            (home / name).write_text(secret)
            (home / name).chmod(0o600)
        wrapper = self.folder / "ppp-wrapper"
        wrapper.write_text(PPP_WRAPPER.format(server=SERVER, auth=["auth", "+" + auth],
                                              log=str(self.folder / "slirp.log"), pids=str(self.sessions)))
        wrapper.chmod(0o755)
        command = ["env", "HOME=%s" % home, "unshare", "-u", "sh", "-c",
                   "hostname %s && exec pppoe-server -F -I %s -S BIOS -C quor-ac -q %s -Q pppoe"
                   % (SERVER, TAP, wrapper)]
        self._start("pppoe", command)
        time.sleep(0.3)

    def close(self):
        time.sleep(0.2)
        for name in list(self.peers):
            self.stop(name, kill=True)
        subprocess.run(["ip", "netns", "del", self.name], capture_output=True)
