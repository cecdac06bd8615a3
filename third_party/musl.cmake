# Just the parts of musl that freestanding code needs: strings, character classes, maths, sorting and setjmp.
# Nothing here reaches stdio, threads or system calls; tools/check_image.py proves it for every image.
set(musl_dir "${QUOR_SOURCES}/musl")
set(musl_include "${CMAKE_BINARY_DIR}/third_party/musl/include")

# The installed form of musl's headers: the public ones, the architecture's bits and the two generated ones.
if(NOT EXISTS "${musl_include}/bits/alltypes.h" OR "${musl_dir}/.complete" IS_NEWER_THAN "${musl_include}/bits/alltypes.h")
  file(REMOVE_RECURSE "${musl_include}")
  file(COPY "${musl_dir}/include/" DESTINATION "${musl_include}")
  file(COPY "${musl_dir}/arch/generic/bits/" DESTINATION "${musl_include}/bits")
  file(COPY "${musl_dir}/arch/x86_64/bits/" DESTINATION "${musl_include}/bits" PATTERN "*.in" EXCLUDE)
  execute_process(
    COMMAND sed -f "${musl_dir}/tools/mkalltypes.sed" "${musl_dir}/arch/x86_64/bits/alltypes.h.in"
            "${musl_dir}/include/alltypes.h.in"
    OUTPUT_FILE "${musl_include}/bits/alltypes.h.new" COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND sed -n -e s/__NR_/SYS_/p "${musl_dir}/arch/x86_64/bits/syscall.h.in"
                  OUTPUT_VARIABLE sys_names COMMAND_ERROR_IS_FATAL ANY)
  file(READ "${musl_dir}/arch/x86_64/bits/syscall.h.in" syscalls)
  file(WRITE "${musl_include}/bits/syscall.h" "${syscalls}${sys_names}")
  file(RENAME "${musl_include}/bits/alltypes.h.new" "${musl_include}/bits/alltypes.h")
endif()

# A file in an architecture folder replaces the generic file of the same name, as in musl's own build.
function(musl_sources out folder)
  file(GLOB generic "${musl_dir}/src/${folder}/*.c")
  file(GLOB arch "${musl_dir}/src/${folder}/x86_64/*.c" "${musl_dir}/src/${folder}/x86_64/*.s"
       "${musl_dir}/src/${folder}/x86_64/*.S")
  foreach(file ${arch})
    get_filename_component(stem "${file}" NAME_WE)
    list(FILTER generic EXCLUDE REGEX "/${stem}\\.c$")
  endforeach()
  set(${out} ${generic} ${arch} PARENT_SCOPE)
endfunction()

musl_sources(musl_string string)
# Wide characters, locales and messages are not used; strerror and strsignal would bring the locale machinery.
list(FILTER musl_string EXCLUDE REGEX "/(wc|wmem|wcs)[^/]*\\.c$|/strerror_r\\.c$|/strsignal\\.c$")
musl_sources(musl_ctype ctype)
list(FILTER musl_ctype INCLUDE REGEX "/(is(alnum|alpha|ascii|blank|cntrl|digit|graph|lower|print|punct|space|upper|xdigit)|to(lower|upper|ascii))\\.[cs]$")
musl_sources(musl_math math)
musl_sources(musl_fenv fenv)
musl_sources(musl_setjmp setjmp)
set(musl_stdlib)
foreach(name abs labs llabs imaxabs div ldiv lldiv imaxdiv bsearch qsort qsort_nr atoi atol atoll)
  list(APPEND musl_stdlib "${musl_dir}/src/stdlib/${name}.c")
endforeach()

add_library(quor_musl STATIC ${musl_string} ${musl_ctype} ${musl_math} ${musl_fenv} ${musl_setjmp} ${musl_stdlib})
set_target_properties(quor_musl PROPERTIES C_STANDARD 99 C_EXTENSIONS OFF)
target_include_directories(quor_musl BEFORE PRIVATE
  "${musl_dir}/arch/x86_64" "${musl_dir}/arch/generic" "${musl_dir}/src/include" "${musl_dir}/src/internal"
  "${musl_include}")
target_compile_options(quor_musl PRIVATE -w -nostdinc -D_XOPEN_SOURCE=700 -DNDEBUG
  $<$<COMPILE_LANGUAGE:C>:-frounding-math -fno-builtin>)
