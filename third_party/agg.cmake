# AGG: its templates, from the headers of Debian's libagg-dev. Nothing of its compiled library is used.
find_path(QUOR_AGG_INCLUDE agg_basics.h PATHS /usr/include/agg2 NO_DEFAULT_PATH REQUIRED)
add_library(quor_agg INTERFACE)
target_include_directories(quor_agg SYSTEM INTERFACE "${QUOR_AGG_INCLUDE}")
