quor_fuzz_target(board_switches SOURCE board_switches_fuzz.cpp DEPENDS base uefi board_qemu)
quor_fuzz_target(board_volume_trailer SOURCE board_volume_trailer_fuzz.cpp DEPENDS base uefi board_qemu)
