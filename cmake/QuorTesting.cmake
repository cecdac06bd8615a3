# Helpers for the native build's tests.
#
#   quor_fuzz_target(NAME SOURCES file... [LIBS target...] [CORPUS dir])
#
# In the fuzz build (preset fuzz, QUOR_FUZZ=ON) makes a libFuzzer executable NAME from SOURCES, which define
# LLVMFuzzerTestOneInput, and lists it with its seed corpus (a folder of the source tree) in
# ${CMAKE_BINARY_DIR}/fuzz_targets.txt, which `./test fuzz` runs. In other builds it does nothing.
set(QUOR_FUZZ_LINK_FLAGS "-fsanitize=fuzzer" CACHE STRING "link flags of a fuzz target")

function(quor_fuzz_target name)
  if(NOT QUOR_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_compile_options(${name} PRIVATE ${QUOR_WARNINGS} $<$<COMPILE_LANGUAGE:CXX>:${QUOR_CXX_FLAGS}>)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  separate_arguments(link_flags UNIX_COMMAND "${QUOR_FUZZ_LINK_FLAGS}")
  target_link_options(${name} PRIVATE ${link_flags})
  if(F_CORPUS AND NOT IS_ABSOLUTE "${F_CORPUS}")
    set(F_CORPUS "${CMAKE_CURRENT_SOURCE_DIR}/${F_CORPUS}")
  endif()
  set_property(GLOBAL APPEND PROPERTY QUOR_FUZZ_TARGETS "${name}\t$<TARGET_FILE:${name}>\t${F_CORPUS}")
endfunction()

# Called once at the end of the top-level CMakeLists.txt.
function(quor_write_fuzz_manifest)
  get_property(targets GLOBAL PROPERTY QUOR_FUZZ_TARGETS)
  list(JOIN targets "\n" content)
  file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/fuzz_targets.txt" CONTENT "${content}\n")
endfunction()
