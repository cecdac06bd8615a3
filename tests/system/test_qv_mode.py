"""The Qv Mode page on the board: setup opens on it, it shows the board's facts and the boot priority list, and F7
goes to the Advanced Mode page and back."""


def test_setup_opens_on_qv_mode_and_f7_switches_faces(boot, tmp_path):
    board = boot(switches=["timeout=65535", "face=qv"])
    board.wait_for_log(r"^signal: PostWaitStart ")
    board.press("delete")
    board.wait_for_log(r"^debug: Setup: ready$")
    text = board.wait_for_text(r"Boot Priority")
    board.screenshot(tmp_path / "qv.png")
    for title in ("Information", "DRAM Status", "SATA Information", "UEFI disk 1"):
        assert title in text, text

    # F7: the Advanced Mode page with its tabs, and back.
    board.press("f7")
    text = board.wait_for_text(r"\bMain\b")
    assert "Boot Priority" not in text, text
    board.screenshot(tmp_path / "advanced.png")
    board.press("f7")
    board.wait_for_text(r"Boot Priority")
    board.leave_setup()
    board.wait_for_log(r"^debug: Boot: setup left \(EFI_SUCCESS\)$")
