# The picture decoders: BMP files, and JPEG files through both of their front ends.
if(TARGET quor_codecs)
  quor_fuzz_target(codecs_bmp SOURCE codecs_bmp_fuzz.cpp DEPENDS base codecs)
  quor_fuzz_target(codecs_jpeg SOURCE codecs_jpeg_fuzz.cpp DEPENDS base codecs)
endif()
