# libpng: the reading half. Its configuration is the one it ships, less stdio and console output in the
# firmware image.
set(png_dir "${QUOR_SOURCES}/libpng1.6")
set(png_config_dir "${CMAKE_BINARY_DIR}/third_party/png")
file(READ "${png_dir}/scripts/pnglibconf.h.prebuilt" png_config)
# Only the reading half is compiled, so the configuration must not promise the writing half.
string(REGEX REPLACE "#define PNG_([A-Z0-9_]*WRITE[A-Z0-9_]*|SAVE_INT_32)_SUPPORTED" "" png_config "${png_config}")
if(QUOR_TARGET STREQUAL "efi")
  string(REGEX REPLACE "#define PNG_[A-Z_]*(STDIO|CONSOLE_IO)_SUPPORTED" "" png_config "${png_config}")
endif()
file(CONFIGURE OUTPUT "${png_config_dir}/pnglibconf.h" CONTENT "${png_config}" @ONLY)
set(png_sources)
foreach(file png pngerror pngget pngmem pngpread pngread pngrio pngrtran pngrutil pngset pngtrans)
  list(APPEND png_sources "${png_dir}/${file}.c")
endforeach()
quor_third_party_library(quor_png SOURCES ${png_sources})
target_include_directories(quor_png SYSTEM PUBLIC "${png_dir}" "${png_config_dir}")
target_link_libraries(quor_png PUBLIC quor_zlib)
