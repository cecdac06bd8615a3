# Settings shared by every layer. A layer is a static library named quor_<folder>; it links only the layers that
# the direction of design allows (tools/check_layers.py checks the includes against the same table).

set(QUOR_WARNINGS -Wall -Wextra -Werror -Wno-unused-parameter -Wimplicit-fallthrough -Wshadow-uncaptured-local)
set(QUOR_CXX_FLAGS -fno-exceptions -fno-rtti)

set(QUOR_SPEED_LAYERS gui codecs net)

function(quor_layer name)
  cmake_parse_arguments(L "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(quor_${name} STATIC ${L_SOURCES})
  target_include_directories(quor_${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_compile_options(quor_${name} PRIVATE ${QUOR_WARNINGS} $<$<COMPILE_LANGUAGE:CXX>:${QUOR_CXX_FLAGS}>)
  # The firmware image is small before it is fast, except where pixels, pictures and downloads are worked on.
  if(QUOR_TARGET STREQUAL "efi" AND NOT name IN_LIST QUOR_SPEED_LAYERS)
    target_compile_options(quor_${name} PRIVATE -Os)
  endif()
  foreach(dependency ${L_DEPENDS})
    target_link_libraries(quor_${name} PUBLIC quor_${dependency})
  endforeach()
endfunction()
