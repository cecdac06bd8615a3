quor_fuzz_target(setup_data SOURCE setup_data_fuzz.cpp DEPENDS base uefi engine)
quor_fuzz_target(nvar SOURCE nvar_fuzz.cpp DEPENDS base uefi engine)
quor_fuzz_target(ifr_expression SOURCE ifr_expression_fuzz.cpp DEPENDS base uefi engine)
quor_fuzz_target(question_fields SOURCE question_fields_fuzz.cpp DEPENDS base uefi engine)
