quor_fuzz_target(device_path_text SOURCE device_path_text_fuzz.cpp DEPENDS base uefi engine)
quor_fuzz_target(load_option SOURCE load_option_fuzz.cpp DEPENDS base uefi engine)
quor_fuzz_target(legacy_groups SOURCE legacy_groups_fuzz.cpp DEPENDS base uefi engine)
quor_fuzz_target(legacy_devices SOURCE legacy_devices_fuzz.cpp DEPENDS base uefi engine)
