# FreeType: the TrueType driver, sfnt and the smooth renderer, with the configuration in third_party/freetype.
set(ft_dir "${QUOR_SOURCES}/freetype")
set(ft_sources)
foreach(file base/ftsystem.c base/ftinit.c base/ftdebug.c base/ftbase.c base/ftbbox.c base/ftbitmap.c
             base/ftglyph.c base/ftsynth.c base/ftstroke.c base/ftmm.c
             truetype/truetype.c sfnt/sfnt.c smooth/smooth.c)
  list(APPEND ft_sources "${ft_dir}/src/${file}")
endforeach()
quor_third_party_library(quor_freetype SOURCES ${ft_sources})
target_include_directories(quor_freetype SYSTEM PUBLIC "${ft_dir}/include" "${CMAKE_SOURCE_DIR}/third_party/freetype")
target_compile_definitions(quor_freetype PRIVATE FT2_BUILD_LIBRARY)
target_compile_definitions(quor_freetype PUBLIC
  "FT_CONFIG_OPTIONS_H=<quor_ftoption.h>" "FT_CONFIG_MODULES_H=<quor_ftmodule.h>")
if(QUOR_TARGET STREQUAL "efi")
  target_compile_definitions(quor_freetype PUBLIC "FT_CONFIG_STANDARD_LIBRARY_H=<quor_ftstdlib.h>")
endif()
