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

if(QUOR_TARGET STREQUAL "efi")
  include("${CMAKE_SOURCE_DIR}/third_party/musl.cmake")
endif()
