// A bounded writer for the board information texts: everything past the text's capacity is dropped, so that no
// name from a board protocol, however long, can run past the block the page frees.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace setup {

class BoardTextWriter {
 public:
  // `out` holds the characters and the terminator; it is written from its start.
  explicit BoardTextWriter(std::span<char16_t> out) : out_(out) {
    if (!out_.empty()) out_[0] = 0;
  }

  BoardTextWriter& Text(std::u16string_view text) {
    for (char16_t c : text) Put(c);
    return *this;
  }
  // Up to the first NUL, or `limit` characters.
  BoardTextWriter& Terminated(const char16_t* text, size_t limit) {
    for (size_t i = 0; text != nullptr && i < limit && text[i] != 0; ++i) Put(text[i]);
    return *this;
  }
  BoardTextWriter& Ascii(std::string_view text) {
    for (char c : text) Put(static_cast<char16_t>(static_cast<uint8_t>(c)));
    return *this;
  }
  // Decimal, at least `width` digits, padded with `pad`.
  BoardTextWriter& Number(uint64_t value, size_t width = 0, char16_t pad = u'0') {
    char16_t digits[20];
    size_t count = 0;
    do {
      digits[count++] = static_cast<char16_t>(u'0' + value % 10);
      value /= 10;
    } while (value != 0);
    for (size_t i = count; i < width; ++i) Put(pad);
    while (count > 0) Put(digits[--count]);
    return *this;
  }
  BoardTextWriter& Char(char16_t c) {
    Put(c);
    return *this;
  }

  size_t length() const { return length_; }

 private:
  void Put(char16_t c) {
    if (length_ + 1 >= out_.size()) return;
    out_[length_++] = c;
    out_[length_] = 0;
  }

  std::span<char16_t> out_;
  size_t length_ = 0;
};

}  // namespace setup
