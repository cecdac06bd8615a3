#!/usr/bin/python3
r"""Boots the reference board in QEMU.

  launch.py [--firmware DIR] [--state DIR]                     a window, or loopback VNC without a display
  launch.py --headless --qmp SOCKET --state DIR [--board KEY=VALUE]... [--tap IFNAME] [--sata] [-- QEMU ARGS]

The machine is a q35 without KVM running the platform's UEFI firmware. The board's image starts as the kernel:
the launcher with the board's firmware volume attached behind it (tools/volume/board_image.py). The switches
travel as the kernel command line, which the firmware hands to the launcher. The state folder keeps, from run to
run:

  vars.fd    the firmware's variable store
  usb.img    a FAT stick without a partition table, attached over USB; a new one of a run without --headless
             holds the sample capsule of a newer firmware as BIOS\QUOR1004.CAP when the build made one
  flash.bin  the board's flash part, a raw disk on the virtio block controller at PCI device 0x10
  debug.log  what the board logs on its debug port: debug lines, signals and status codes

With --tap the board has a network controller (virtio) on that existing tap interface; without, none. With
--sata (the default with a window or VNC) the board's SATA drives sit on an AHCI controller at the chipset's place,
bus 0 device 0x11: sparse images sata-*.img in the state folder, made when missing.
"""

import argparse
import os
import re
import shutil
import socket
import subprocess
import sys
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
FIRMWARE_CODE = Path("/usr/share/OVMF/OVMF_CODE_4M.fd")
FIRMWARE_VARS = Path("/usr/share/OVMF/OVMF_VARS_4M.fd")
BOARD_IMAGE = "QuorBoard.efi"
SAMPLE_CAPSULE = "SampleCapsule.cap"
SAMPLE_CAPSULE_PATH = "::/BIOS/QUOR1004.CAP"
FLASH_PART_PCI_DEVICE = 0x10

DEBUG_PORT = 0x402  # the board's debug log; the platform firmware writes nothing there
MEMORY_MIB = 512
STICK_KIB = 32 * 1024
FLASH_BYTES = 16 * 1024 * 1024
# The firmware passes the command line on as ASCII: printable characters without blanks or quotes.
SWITCH = re.compile(r"^[A-Za-z][A-Za-z0-9_.-]*=[!#-&(-~]*$")

KEYS = [
    ("Delete, F2 or keypad '.'", "enter setup while the logo shows"),
    ("F8", "open the boot menu"),
]
WINDOW_KEYS = [("Ctrl+Alt+G", "releases the pointer from the window")]


class LaunchError(Exception):
    pass


def put_on_stick(stick, source, path):
    """Copies a file onto the FAT stick, making its folders."""
    env = dict(os.environ, MTOOLS_SKIP_CHECK="1")
    folder = path.rsplit("/", 1)[0]
    if folder != "::":
        subprocess.run(["mmd", "-D", "s", "-i", str(stick), folder], capture_output=True, env=env)
    copied = subprocess.run(["mcopy", "-o", "-i", str(stick), str(source), path], capture_output=True, text=True,
                            env=env)
    if copied.returncode != 0:
        raise LaunchError("mcopy failed: %s" % copied.stderr.strip())


def create_missing_state(state, firmware=None):
    """Creates the state files that are missing; existing ones are kept as the last run left them. firmware: the
    build folder whose sample capsule a new stick gets; None leaves a new stick empty."""
    state.mkdir(parents=True, exist_ok=True)
    vars_fd = state / "vars.fd"
    if not vars_fd.exists():
        if not FIRMWARE_VARS.exists():
            raise LaunchError("%s is missing: install the ovmf package" % FIRMWARE_VARS)
        shutil.copyfile(FIRMWARE_VARS, vars_fd)
    stick = state / "usb.img"
    if not stick.exists():
        made = subprocess.run(["mkfs.fat", "-C", "-n", "QUORSTICK", str(stick), str(STICK_KIB)],
                              capture_output=True, text=True)
        if made.returncode != 0:
            stick.unlink(missing_ok=True)
            raise LaunchError("mkfs.fat failed: %s" % made.stderr.strip())
        if firmware is not None and (firmware / SAMPLE_CAPSULE).exists():
            put_on_stick(stick, firmware / SAMPLE_CAPSULE, SAMPLE_CAPSULE_PATH)
    flash = state / "flash.bin"
    if not flash.exists():
        flash.write_bytes(b"\xff" * FLASH_BYTES)  # an erased part
    (state / "debug.log").touch()


def board_command_line(switches):
    """The switches as the launcher receives them: KEY=VALUE words separated by spaces."""
    for switch in switches:
        if not SWITCH.match(switch):
            raise LaunchError("--board wants KEY=VALUE in ASCII without spaces or quotes, got %r" % switch)
    return " ".join(switches)


def free_vnc_display():
    for display in range(0, 100):
        with socket.socket() as s:
            try:
                s.bind(("127.0.0.1", 5900 + display))
            except OSError:
                continue
            return display
    raise LaunchError("no free VNC port on 127.0.0.1")


NIC_MAC = "52:54:00:51:0a:01"

# The board's SATA drives: image name, size in bytes, AHCI port, QEMU device and model.
SATA_DRIVES = [
    ("sata-ssd.img", 500_107_862_016, 4, "ide-hd", "QUOR SSD 500"),
    ("sata-hdd.img", 1_000_204_886_016, 1, "ide-hd", "QUOR HDD 1TB"),
    ("sata-dvd.img", 2048 * 512, 2, "ide-cd", "QUOR DVD-RW"),
]


def sata_arguments(state):
    args = ["-device", "ahci,id=sata,bus=pcie.0,addr=0x11.0"]
    for name, size, port, kind, model in SATA_DRIVES:
        image = state / name
        if not image.exists():
            with open(image, "wb") as f:
                f.truncate(size)  # sparse: nothing is written until the board writes
        media = ",media=cdrom,readonly=on" if kind == "ide-cd" else ""
        drive = "sata%d" % port
        args += ["-drive", "if=none,id=%s,format=raw,file=%s%s" % (drive, image, media),
                 "-device", "%s,drive=%s,bus=sata.%d,model=%s" % (kind, drive, port, model)]
    return args


def qemu_command(firmware, state, switches, display_args, qmp=None, extra=(), tap=None, sata=False):
    board_image = firmware / BOARD_IMAGE
    if not board_image.exists():
        raise LaunchError("%s is missing: build the board first (./run --build-only)" % board_image)
    if not FIRMWARE_CODE.exists():
        raise LaunchError("%s is missing: install the ovmf package" % FIRMWARE_CODE)
    command = [
        "qemu-system-x86_64", "-machine", "q35", "-accel", "tcg", "-m", str(MEMORY_MIB), "-smp", "1",
        "-drive", "if=pflash,format=raw,unit=0,readonly=on,file=%s" % FIRMWARE_CODE,
        "-drive", "if=pflash,format=raw,unit=1,file=%s" % (state / "vars.fd"),
        "-kernel", str(board_image),
        "-device", "qemu-xhci,id=xhci",
        "-drive", "if=none,id=stick,format=raw,file=%s" % (state / "usb.img"),
        "-device", "usb-storage,bus=xhci.0,drive=stick,removable=on",
        "-device", "usb-tablet,bus=xhci.0",
        "-drive", "if=none,id=flashpart,format=raw,file=%s" % (state / "flash.bin"),
        "-device", "virtio-blk-pci,drive=flashpart,addr=0x%x" % FLASH_PART_PCI_DEVICE,
        "-chardev", "file,id=boardlog,path=%s,append=on" % (state / "debug.log"),
        "-device", "isa-debugcon,iobase=0x%x,chardev=boardlog" % DEBUG_PORT,
        "-serial", "none",
    ]
    if tap:
        command += ["-netdev", "tap,id=lan,ifname=%s,script=no,downscript=no" % tap,
                    "-device", "virtio-net-pci,netdev=lan,mac=%s,romfile=" % NIC_MAC]
    else:
        command += ["-nic", "none"]
    if sata:
        command += sata_arguments(state)
    line = board_command_line(switches)
    if line:
        command += ["-append", line]
    if qmp:
        command += ["-qmp", "unix:%s,server=on,wait=off" % qmp]
    return command + list(display_args) + list(extra)


def main(argv):
    extra = []
    if "--" in argv:
        split = argv.index("--")
        argv, extra = argv[:split], argv[split + 1:]
    parser = argparse.ArgumentParser(description="Boots the reference board in QEMU.")
    parser.add_argument("--headless", action="store_true", help="no window, for scripts")
    parser.add_argument("--qmp", help="QMP socket to create")
    parser.add_argument("--state", help="folder of vars.fd, usb.img, flash.bin and debug.log")
    parser.add_argument("--board", action="append", default=[], metavar="KEY=VALUE", help="a board switch")
    parser.add_argument("--tap", help="tap interface for the board's network controller")
    parser.add_argument("--sata", action="store_true", help="the board's SATA drives (always without --headless)")
    parser.add_argument("--firmware", default=str(REPO / "build" / "firmware"),
                        help="folder holding %s" % BOARD_IMAGE)
    args = parser.parse_args(argv)
    if args.headless and not (args.qmp and args.state):
        parser.error("--headless needs --qmp and --state")
    state = Path(args.state) if args.state else REPO / "build" / "state"

    keys = KEYS
    try:
        # A board started by hand finds the sample capsule on a new stick; scripts put on it what they need.
        create_missing_state(state, None if args.headless else Path(args.firmware))
        if args.headless:
            display = ["-display", "none"]
        elif os.environ.get("DISPLAY") or os.environ.get("WAYLAND_DISPLAY"):
            display = ["-display", "gtk"]
            keys = KEYS + WINDOW_KEYS
        else:
            vnc = free_vnc_display()
            display = ["-display", "none", "-vnc", "127.0.0.1:%d" % vnc]
            print("No display: connect a VNC viewer to 127.0.0.1:%d" % (5900 + vnc))
        command = qemu_command(Path(args.firmware), state, args.board, display, args.qmp, extra, args.tap,
                               args.sata or not args.headless)
    except LaunchError as error:
        print("launch: %s" % error, file=sys.stderr)
        return 2
    if not args.headless:
        print("State in %s; the board's log is %s" % (state, state / "debug.log"))
        for key, does in keys:
            print("  %-28s %s" % (key, does))
    sys.stdout.flush()
    try:
        os.execvp(command[0], command)
    except OSError as error:
        print("launch: cannot start %s: %s" % (command[0], error), file=sys.stderr)
        return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
