"""The board's simulated machine on QEMU: its sensor switches, and what setup makes of it at its GUI build: the SATA
drives on QEMU's AHCI controller at the chipset's place (bus 0, device 0x11) land on their ports through the
board's CPUID and chipset registers, read from the drives' own IDENTIFY data, and the memory controller's timing
registers and voltages answer through the hardware seam."""

import re

import launch

ENTERED = r"^debug: Boot: entering setup \(state 4,"
STORAGE = r"^debug: Board: storage (.*)$"
MEMORY = r"^debug: Board: memory CL A '(.*)' B '(.*)', DRAM voltage (\S+); fan tables (\S+)$"


def test_setup_sees_the_boards_drives_memory_and_sensors(boot, tmp_path):
    board = boot(switches=["timeout=65535", "sensor-fix=0x961:900,0x963:410", "sensor-fail=0x967,0x999"],
                 qemu_args=launch.sata_arguments(tmp_path))
    board.wait_for_log(r"^signal: PostWaitStart ")
    log = board.log().splitlines()
    assert "board: simulated machine: ok" in log, board.log()
    assert "board: sensor-fix 0x961:900,0x963:410: applied" in log, board.log()
    # 0x999 names no sensor: the switch is refused from there on, the fan before it stays failed.
    assert "board: sensor-fail 0x967,0x999: refused" in log, board.log()

    board.press("delete")
    board.wait_for_log(ENTERED)
    board.wait_for_log(MEMORY)
    # The drives of launch.py --sata: the SSD on AHCI port 4 (SATA6G_1), the DVD drive on port 2 (SATA6G_5) and the
    # HDD on port 1, which the board's M.2 slot shares (SATA6G_6).
    lines = re.findall(STORAGE, board.log(), re.M)
    assert lines[:7] == [
        "SATA6G_1: QUOR SSD 500 (500.1GB)",
        "SATA6G_2: N/A",
        "SATA6G_3: N/A",
        "SATA6G_4: N/A",
        "SATA6G_5: QUOR DVD-RW ATAPI",
        "SATA6G_6: QUOR HDD 1TB (1000.2GB)",
        "M.2: N/A",
    ], board.log()
    memory = re.search(MEMORY, board.log(), re.M)
    assert memory.groups() == ("   15", "   15", "1.200V", "EFI_SUCCESS"), board.log()
