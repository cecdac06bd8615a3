# Third-party sources come from Debian's source packages, fetched at configure time into a cache outside the tree
# (third_party/fetch_sources.sh) and compiled here with our own flags, so that the firmware build gets freestanding
# code and the native build lets the sanitizers see into the libraries.
if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
  set(_cache_home "$ENV{XDG_CACHE_HOME}")
else()
  set(_cache_home "$ENV{HOME}/.cache")
endif()
set(QUOR_SOURCES "${_cache_home}/quor-setup/sources" CACHE PATH "where Debian source packages are unpacked")

set(QUOR_SOURCE_PACKAGES musl freetype libpng1.6 zlib xz-utils bearssl)
execute_process(COMMAND "${CMAKE_SOURCE_DIR}/third_party/fetch_sources.sh" "${QUOR_SOURCES}" ${QUOR_SOURCE_PACKAGES}
                RESULT_VARIABLE _fetched)
if(NOT _fetched EQUAL 0)
  message(FATAL_ERROR "The third-party source packages could not be fetched into ${QUOR_SOURCES}")
endif()

# A third-party library is built as its authors wrote it: their warnings are theirs, and their assertions off.
function(quor_third_party_library name)
  cmake_parse_arguments(T "" "" "SOURCES" ${ARGN})
  add_library(${name} STATIC ${T_SOURCES})
  target_compile_options(${name} PRIVATE -w)
  if(NOT QUOR_TARGET STREQUAL "efi")
    # FreeType calls its modules through function pointers of a looser type; that is its design, not a fault.
    target_compile_options(${name} PRIVATE -fno-sanitize=function)
  endif()
  target_compile_definitions(${name} PRIVATE NDEBUG)
  set_target_properties(${name} PROPERTIES C_STANDARD 99 C_EXTENSIONS ON)
  if(QUOR_TARGET STREQUAL "efi")
    target_link_libraries(${name} PUBLIC quor_musl)
  endif()
endfunction()

if(QUOR_TARGET STREQUAL "efi")
  include("${CMAKE_SOURCE_DIR}/third_party/musl.cmake")
endif()
foreach(library zlib png freetype lzma bearssl agg)
  include("${CMAKE_SOURCE_DIR}/third_party/${library}.cmake")
endforeach()
