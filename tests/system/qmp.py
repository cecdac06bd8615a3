"""A small QMP client: commands in, replies out, events kept aside."""

import json
import socket
import time


class QmpError(Exception):
    pass


class Qmp:
    def __init__(self, path, deadline):
        """Connects to the socket that QEMU creates, retrying until the deadline (a time.monotonic() value)."""
        while True:
            sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            try:
                sock.connect(str(path))
                break
            except (FileNotFoundError, ConnectionRefusedError):
                sock.close()
                if time.monotonic() > deadline:
                    raise QmpError("no QMP socket at %s" % path)
                time.sleep(0.05)
        self.sock = sock
        self.sock.settimeout(max(1.0, deadline - time.monotonic()))
        self.reader = sock.makefile("r", encoding="utf-8")
        self.events = []
        greeting = self._read()
        if "QMP" not in greeting:
            raise QmpError("not a QMP greeting: %r" % greeting)
        self.command("qmp_capabilities")
        self.sock.settimeout(30)

    def _read(self):
        line = self.reader.readline()
        if not line:
            raise QmpError("QEMU closed the QMP socket")
        return json.loads(line)

    def command(self, name, **arguments):
        message = {"execute": name}
        if arguments:
            message["arguments"] = arguments
        self.sock.sendall((json.dumps(message) + "\n").encode())
        while True:
            reply = self._read()
            if "event" in reply:
                self.events.append(reply)
                continue
            if "error" in reply:
                raise QmpError("%s: %s" % (name, reply["error"].get("desc", reply["error"])))
            return reply.get("return")

    def close(self):
        try:
            self.reader.close()
            self.sock.close()
        except OSError:
            pass
