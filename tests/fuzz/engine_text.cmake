quor_fuzz_target(text_screen SOURCE text_screen_fuzz.cpp DEPENDS base uefi engine fake_uefi)
