quor_fuzz_target(firmware_lists SOURCE firmware_lists_fuzz.cpp DEPENDS base uefi engine)
quor_fuzz_target(config_text SOURCE config_text_fuzz.cpp DEPENDS base uefi engine)
quor_fuzz_target(signature_lists SOURCE signature_lists_fuzz.cpp DEPENDS base uefi engine)
