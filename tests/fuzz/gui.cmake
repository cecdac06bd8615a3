quor_fuzz_target(gui_picture SOURCE gui_picture_fuzz.cpp DEPENDS base uefi gui)
