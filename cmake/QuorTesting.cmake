# The manifest of fuzz targets that `./test fuzz` runs. tests/CMakeLists.txt's quor_fuzz_target() appends one
# entry per target to the global property QUOR_FUZZ_TARGETS: "NAME<tab>PROGRAM<tab>SEED_CORPUS_DIR".

# Called once at the end of the top-level CMakeLists.txt.
function(quor_write_fuzz_manifest)
  get_property(targets GLOBAL PROPERTY QUOR_FUZZ_TARGETS)
  list(JOIN targets "\n" content)
  file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/fuzz_targets.txt" CONTENT "${content}\n")
endfunction()
