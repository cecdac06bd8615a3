// The C++ library's headers declare the members of std::string as instantiated elsewhere, in the compiled library
// that a firmware image does not have; the instances are made here instead, from the header's own list.
#include <string>

namespace std {
inline namespace __1 {

#define QUOR_INSTANTIATE(...) template __VA_ARGS__;
_LIBCPP_STRING_V1_EXTERN_TEMPLATE_LIST(QUOR_INSTANTIATE, char)
#undef QUOR_INSTANTIATE

}  // namespace __1
}  // namespace std
