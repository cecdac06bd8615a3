"""The board's health driver: with `health=on` the launcher installs it with its five controllers and its messages
before the driver loads, and the boot goes on to setup's POST."""


def test_health_driver_is_installed_with_its_controllers(boot):
    board = boot(switches=["health=on", "timeout=0"])
    board.wait_for_log(r"^board: health: driver with 5 controllers$")
    board.wait_for_log(r"^board: health driver: ok$")
    board.wait_for_log(r"^board: calling MainStart$")
