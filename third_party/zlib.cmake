# zlib: inflate and CRC-32 for libpng and the project's own readers; deflate for the build's tools. No gz* files,
# which need stdio.
set(zlib_dir "${QUOR_SOURCES}/zlib")
set(zlib_sources)
foreach(file adler32 crc32 inffast inflate inftrees zutil uncompr deflate trees compress)
  list(APPEND zlib_sources "${zlib_dir}/${file}.c")
endforeach()
quor_third_party_library(quor_zlib SOURCES ${zlib_sources})
target_include_directories(quor_zlib SYSTEM PUBLIC "${zlib_dir}")
