# BearSSL: hashes and signatures. Everything is compiled and only what is used is linked. The firmware image has
# no random device and no clock of the C library's kind: callers give both.
set(bearssl_dir "${QUOR_SOURCES}/bearssl")
file(GLOB_RECURSE bearssl_sources "${bearssl_dir}/src/*.c")
quor_third_party_library(quor_bearssl SOURCES ${bearssl_sources})
target_include_directories(quor_bearssl SYSTEM PUBLIC "${bearssl_dir}/inc")
target_include_directories(quor_bearssl PRIVATE "${bearssl_dir}/src")
if(QUOR_TARGET STREQUAL "efi")
  target_compile_definitions(quor_bearssl PRIVATE BR_USE_URANDOM=0 BR_USE_GETENTROPY=0 BR_USE_UNIX_TIME=0
                             BR_USE_WIN32_RAND=0 BR_USE_WIN32_TIME=0)
endif()
