# Build-time generators of HII packages and setup data. Their outputs go to ${CMAKE_BINARY_DIR}/generated.

set(QUOR_PYTHON /usr/bin/python3 CACHE FILEPATH "The Python that runs the generators")
set(QUOR_GENERATORS_DIR ${CMAKE_CURRENT_LIST_DIR}/..)

# quor_string_package(TARGET name GUID guid PACKAGE_LIST out.hiipkg HEADER out.h NAMESPACE ns INPUTS files...)
# A package list of the nine languages' string packages and a header of the string ids. Fails the build on a
# string missing in a language or on format directives that differ between languages.
function(quor_string_package)
  cmake_parse_arguments(S "" "TARGET;GUID;PACKAGE_LIST;HEADER;NAMESPACE;COMMENT" "INPUTS" ${ARGN})
  file(GLOB tool_sources ${QUOR_GENERATORS_DIR}/strings/*.py)
  if(NOT S_COMMENT)
    set(S_COMMENT "String ids of the ${S_TARGET} package list.")
  endif()
  add_custom_command(
    OUTPUT ${S_PACKAGE_LIST} ${S_HEADER}
    COMMAND ${QUOR_PYTHON} ${QUOR_GENERATORS_DIR}/strings/build_strings.py --guid ${S_GUID}
            --package-list ${S_PACKAGE_LIST} --header ${S_HEADER} --namespace ${S_NAMESPACE}
            --comment "${S_COMMENT}" ${S_INPUTS}
    DEPENDS ${S_INPUTS} ${tool_sources}
    COMMENT "Making the ${S_TARGET} string packages"
    VERBATIM)
  add_custom_target(${S_TARGET} ALL DEPENDS ${S_PACKAGE_LIST} ${S_HEADER})
endfunction()

# quor_board_forms(TARGET name BOARD dir OUTPUT_DIR dir)
# From dir/setup_data.txt and each formset's NAME.form and NAME.strings: setup_data.bin, std_defaults.bin,
# mfg_defaults.bin, nvram_defaults.bin, form_ids.h, and NAME.hiipkg (package list) and NAME.forms (forms package)
# per formset.
function(quor_board_forms)
  cmake_parse_arguments(F "" "TARGET;BOARD;OUTPUT_DIR" "" ${ARGN})
  file(GLOB tool_sources ${QUOR_GENERATORS_DIR}/strings/*.py ${QUOR_GENERATORS_DIR}/forms/*.py)
  list(FILTER tool_sources EXCLUDE REGEX "/(test_[^/]*|conftest)\\.py$")
  file(GLOB forms CONFIGURE_DEPENDS ${F_BOARD}/*.form)
  file(GLOB strings CONFIGURE_DEPENDS ${F_BOARD}/*.strings)
  set(outputs ${F_OUTPUT_DIR}/setup_data.bin ${F_OUTPUT_DIR}/std_defaults.bin ${F_OUTPUT_DIR}/mfg_defaults.bin
              ${F_OUTPUT_DIR}/nvram_defaults.bin ${F_OUTPUT_DIR}/form_ids.h)
  set(forms_packages)
  foreach(form ${forms})
    get_filename_component(name ${form} NAME_WE)
    list(APPEND outputs ${F_OUTPUT_DIR}/${name}.hiipkg ${F_OUTPUT_DIR}/${name}.forms)
  endforeach()
  # The check reads the forms packages in the order of the formsets in setup_data.txt.
  file(STRINGS ${F_BOARD}/setup_data.txt formset_lines REGEX "^formset[ \t]+")
  foreach(line ${formset_lines})
    string(REGEX REPLACE "^formset[ \t]+([^ \t#]+).*" "\\1" name "${line}")
    list(APPEND forms_packages --forms ${F_OUTPUT_DIR}/${name}.forms)
  endforeach()
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND ${QUOR_PYTHON} ${QUOR_GENERATORS_DIR}/forms/build_forms.py --board ${F_BOARD} --out ${F_OUTPUT_DIR}
    COMMAND ${QUOR_PYTHON} ${QUOR_GENERATORS_DIR}/forms/dump_setup_data.py --quiet ${F_OUTPUT_DIR}/setup_data.bin
            ${forms_packages} --std ${F_OUTPUT_DIR}/std_defaults.bin --mfg ${F_OUTPUT_DIR}/mfg_defaults.bin
    DEPENDS ${F_BOARD}/setup_data.txt ${forms} ${strings} ${tool_sources}
    COMMENT "Making the board's forms, setup data and defaults"
    VERBATIM)
  add_custom_target(${F_TARGET} ALL DEPENDS ${outputs})
endfunction()
