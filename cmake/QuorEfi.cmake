# The firmware build's compiler settings and quor_efi_image(), which links a PE32+ UEFI image.
#
#   quor_efi_image(NAME TYPE driver|application SOURCES file... [LIBS target...] [OUTPUT_DIRECTORY dir])
#
# builds ${OUTPUT_DIRECTORY}/NAME.efi and NAME.elf (by default in QUOR_FIRMWARE_DIR). A driver's code starts at
#   base::Status DriverEntry(uefi::Handle, uefi::SystemTable*);
# an application's at
#   base::Status ApplicationEntry(uefi::Handle, uefi::SystemTable*);
# after the image is relocated, the firmware bound (uefi::Fw()) and the static constructors run. The build fails
# when the image has a section both writable and executable, a system call, a %fs access or a relocation that the
# image's start cannot apply (tools/check_image.py).

find_program(QUOR_LLD NAMES ld.lld-19 ld.lld REQUIRED)
find_program(QUOR_OBJCOPY NAMES objcopy REQUIRED)
find_program(QUOR_OBJDUMP NAMES llvm-objdump-19 llvm-objdump REQUIRED)
find_program(QUOR_READELF NAMES llvm-readelf-19 llvm-readelf REQUIRED)
set(QUOR_PYTHON /usr/bin/python3)
set(QUOR_FIRMWARE_DIR "${CMAKE_BINARY_DIR}/firmware" CACHE PATH "where firmware images are placed")

# The C++ library's headers come from the compiler's own installation, with our configuration in front of them.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-resource-dir OUTPUT_VARIABLE _resource_dir
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
find_path(QUOR_LIBCXX_INCLUDE __config PATHS "${_resource_dir}/../../../include/c++/v1" NO_DEFAULT_PATH REQUIRED)
set(QUOR_MUSL_INCLUDE "${CMAKE_BINARY_DIR}/third_party/musl/include")

# Firmware interrupts run on the caller's stack and there is no thread pointer: no red zone, no stack protector
# (it reads %fs), no unwind tables. Every symbol is hidden, so all references are relative to the instruction
# pointer and the only relocations left are the image's own pointers.
add_compile_options(
  -mno-red-zone -fno-stack-protector -fpie -nostdlibinc -ffreestanding
  -fno-asynchronous-unwind-tables -fno-unwind-tables -ffunction-sections -fdata-sections -fvisibility=hidden -fdirect-access-external-data
  $<$<COMPILE_LANGUAGE:CXX>:-nostdinc++>
  $<$<COMPILE_LANGUAGE:CXX>:-fno-threadsafe-statics>
  "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-isystem ${CMAKE_SOURCE_DIR}/driver/runtime/include>"
  "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-isystem ${QUOR_LIBCXX_INCLUDE}>"
  "SHELL:-idirafter ${QUOR_MUSL_INCLUDE}")

set(QUOR_EFI_SUBSYSTEM_driver 11)
set(QUOR_EFI_SUBSYSTEM_application 10)

function(quor_efi_image name)
  cmake_parse_arguments(I "" "TYPE;OUTPUT_DIRECTORY" "SOURCES;LIBS" ${ARGN})
  if(NOT I_TYPE STREQUAL "driver" AND NOT I_TYPE STREQUAL "application")
    message(FATAL_ERROR "quor_efi_image(${name}): TYPE is driver or application")
  endif()
  if(NOT I_OUTPUT_DIRECTORY)
    set(I_OUTPUT_DIRECTORY "${QUOR_FIRMWARE_DIR}")
  endif()
  set(elf "${I_OUTPUT_DIRECTORY}/${name}.elf")
  set(efi "${I_OUTPUT_DIRECTORY}/${name}.efi")

  add_executable(${name} ${I_SOURCES} $<TARGET_OBJECTS:quor_entry_${I_TYPE}>)
  set_target_properties(${name} PROPERTIES OUTPUT_NAME ${name} SUFFIX ".elf"
                        RUNTIME_OUTPUT_DIRECTORY "${I_OUTPUT_DIRECTORY}")
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_compile_options(${name} PRIVATE ${QUOR_WARNINGS} $<$<COMPILE_LANGUAGE:CXX>:${QUOR_CXX_FLAGS}>)
  target_link_libraries(${name} PRIVATE ${I_LIBS} quor_runtime quor_uefi quor_base quor_musl)
  target_link_options(${name} PRIVATE
    -nostdlib -static-pie --ld-path=${QUOR_LLD}
    -Wl,-T,${CMAKE_SOURCE_DIR}/cmake/efi_image.ld
    -Wl,--gc-sections -Wl,--icf=safe -Wl,-z,max-page-size=0x1000 -Wl,-z,text -Wl,-z,norelro -Wl,--build-id=none
    -Wl,--no-undefined)
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/efi_image.ld)

  add_custom_command(
    OUTPUT ${efi}
    COMMAND ${QUOR_OBJCOPY} -O pei-x86-64 --strip-all --subsystem ${QUOR_EFI_SUBSYSTEM_${I_TYPE}}
            --file-alignment 0x200 --section-alignment 0x1000
            -j .text -j .reloc -j .rodata -j .rsrc -j .data -j .bss -j .rela
            ${elf} ${efi}.unchecked
    COMMAND ${QUOR_PYTHON} ${CMAKE_SOURCE_DIR}/tools/check_image.py --objdump ${QUOR_OBJDUMP}
            --readelf ${QUOR_READELF} --subsystem ${QUOR_EFI_SUBSYSTEM_${I_TYPE}} ${elf} ${efi}.unchecked
    COMMAND ${CMAKE_COMMAND} -E rename ${efi}.unchecked ${efi}
    DEPENDS ${name} ${CMAKE_SOURCE_DIR}/tools/check_image.py
    COMMENT "Converting and checking ${name}.efi"
    VERBATIM)
  add_custom_target(${name}_image ALL DEPENDS ${efi})
endfunction()
