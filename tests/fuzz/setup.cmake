quor_fuzz_target(setup_event_log SOURCE setup_event_log_fuzz.cpp DEPENDS base uefi engine gui setup fake_uefi)
quor_fuzz_target(setup_favourites SOURCE setup_favourites_fuzz.cpp DEPENDS base uefi setup)
quor_fuzz_target(setup_image_search SOURCE setup_image_search_fuzz.cpp DEPENDS base uefi setup)
quor_fuzz_target(setup_storage_identify SOURCE setup_storage_identify_fuzz.cpp DEPENDS base uefi setup fake_uefi)
