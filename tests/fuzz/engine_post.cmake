quor_fuzz_target(post_records SOURCE post_records_fuzz.cpp DEPENDS base uefi engine fake_uefi)
