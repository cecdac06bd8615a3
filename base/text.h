// Owned UCS-2 text whose allocation can fail: for any text whose length comes from outside data (HII strings,
// variables, files). Always NUL-terminated, so that c_str() can cross a firmware interface.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

#include "base/result.h"
#include "base/ucs2.h"

namespace base {

class Text {
 public:
  Text() = default;

  // length characters, all zero, plus the terminator.
  static Result<Text> WithLength(size_t length) {
    Text text;
    text.chars_.reset(new (std::nothrow) char16_t[length + 1]());
    if (!text.chars_) return kOutOfResources;
    text.length_ = length;
    return text;
  }

  static Result<Text> Copy(Ucs2View view) {
    Text text = TRY(WithLength(view.size()));
    if (!view.empty()) std::memcpy(text.chars_.get(), view.data(), view.size() * sizeof(char16_t));
    return text;
  }

  static Result<Text> FromAscii(std::string_view ascii) {
    Text text = TRY(WithLength(ascii.size()));
    for (size_t i = 0; i < ascii.size(); ++i) text.chars_[i] = static_cast<uint8_t>(ascii[i]);
    return text;
  }

  Text(Text&&) noexcept = default;
  Text& operator=(Text&&) noexcept = default;
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;

  const char16_t* c_str() const { return chars_ ? chars_.get() : u""; }
  char16_t* data() { return chars_.get(); }
  size_t length() const { return length_; }
  bool empty() const { return length_ == 0; }
  Ucs2View view() const { return Ucs2View(c_str(), length_); }
  operator Ucs2View() const { return view(); }  // NOLINT(google-explicit-constructor)

  // Shortens the text to the first NUL within it, for buffers filled by firmware.
  void TrimAtTerminator() { length_ = Ucs2Length(c_str()); }

  // Overwrites the characters before they are released; for password text.
  void Wipe() {
    volatile char16_t* chars = chars_.get();
    for (size_t i = 0; chars != nullptr && i < length_; ++i) chars[i] = 0;
  }

 private:
  std::unique_ptr<char16_t[]> chars_;
  size_t length_ = 0;
};

}  // namespace base
