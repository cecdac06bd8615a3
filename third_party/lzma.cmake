# liblzma: just the decoder of the .lzma ("alone") format.
set(lzma_dir "${QUOR_SOURCES}/xz-utils/src")
set(lzma_sources)
foreach(file common/common.c common/alone_decoder.c lz/lz_decoder.c lzma/lzma_decoder.c)
  list(APPEND lzma_sources "${lzma_dir}/liblzma/${file}")
endforeach()
quor_third_party_library(quor_lzma SOURCES ${lzma_sources})
target_include_directories(quor_lzma SYSTEM PUBLIC "${lzma_dir}/liblzma/api")
target_include_directories(quor_lzma PRIVATE "${lzma_dir}/common" "${lzma_dir}/liblzma/common"
  "${lzma_dir}/liblzma/lz" "${lzma_dir}/liblzma/lzma" "${lzma_dir}/liblzma/rangecoder" "${lzma_dir}/liblzma/check")
target_compile_definitions(quor_lzma PRIVATE HAVE_STDINT_H HAVE_INTTYPES_H HAVE_STDBOOL_H HAVE_DECODER_LZMA1
  TUKLIB_SYMBOL_PREFIX=lzma_)
target_compile_definitions(quor_lzma PUBLIC LZMA_API_STATIC)
