quor_fuzz_target(gui_picture SOURCE gui_picture_fuzz.cpp DEPENDS base uefi gui)
quor_fuzz_target(gui_colour_text SOURCE gui_colour_text_fuzz.cpp DEPENDS base uefi gui)
quor_fuzz_target(gui_font SOURCE gui_font_fuzz.cpp DEPENDS base uefi gui)
quor_fuzz_target(gui_option_tags SOURCE gui_option_tags_fuzz.cpp DEPENDS base uefi gui)
