/*
 * Fills one shared protocol table with functions that compare, match and convert strings.
 * Comparison and matching fold both sides through Upper(), so neither changes its input, while
 * StrLwr and StrUpr rewrite the string in place. The functions keep no state and ignore the
 * protocol pointer they are given.
 */
#include "tests/fake_uefi/collation.h"

#include <cstdint>

namespace fake {
namespace {

char16_t Upper(char16_t c) {
  // In Latin-1 the small letters also lie 0x20 above their capitals: 0xE9 becomes 0xC9. 0xF7 is
  // the division sign, not a letter, and 0xFF is left out because its capital is outside Latin-1.
  if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return static_cast<char16_t>(c - 0x20);
  return c;
}
char16_t Lower(char16_t c) {
  if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<char16_t>(c + 0x20);
  return c;
}

// '*' any run, '?' any one character, "[a-z]" a set or range; letters compare without case.
bool Match(const char16_t* string, const char16_t* pattern) {
  for (;; ++pattern) {
    switch (*pattern) {
      case 0:
        return *string == 0;
      case u'*':
        // Tries the rest of the pattern at each remaining position, the terminator included, so a
        // trailing '*' also matches an empty run.
        for (const char16_t* rest = string;; ++rest) {
          if (Match(rest, pattern + 1)) return true;
          if (*rest == 0) return false;
        }
      case u'?':
        if (*string++ == 0) return false;
        break;
      case u'[': {
        if (*string == 0) return false;
        const char16_t c = Upper(*string++);
        bool found = false;
        char16_t previous = 0;
        for (++pattern; *pattern != u']'; ++pattern) {
          if (*pattern == 0) return false;
          // A '-' makes a range only between two characters; first or last in the set it stands
          // for itself. For "[a-c]" and 'b', the test is 'A' <= 'B' <= 'C'.
          if (*pattern == u'-' && previous != 0 && pattern[1] != u']' && pattern[1] != 0) {
            found |= c >= Upper(previous) && c <= Upper(pattern[1]);
            previous = *++pattern;
            continue;
          }
          found |= c == Upper(*pattern);
          previous = *pattern;
        }
        // The pattern now stands on ']', which the outer loop steps over.
        if (!found) return false;
        break;
      }
      default:
        if (Upper(*string++) != Upper(*pattern)) return false;
    }
  }
}

EFIAPI int64_t StriColl(uefi::UnicodeCollation*, const char16_t* first, const char16_t* second) {
  // Checking only first for its end is enough: if second ends sooner, its 0 differs from the
  // character in first and stops the loop.
  while (*first != 0 && Upper(*first) == Upper(*second)) {
    ++first;
    ++second;
  }
  return static_cast<int64_t>(Upper(*first)) - static_cast<int64_t>(Upper(*second));
}
EFIAPI uint8_t MetaiMatch(uefi::UnicodeCollation*, const char16_t* string, const char16_t* pattern) {
  return Match(string, pattern) ? 1 : 0;
}
EFIAPI void StrLwr(uefi::UnicodeCollation*, char16_t* string) {
  for (; *string != 0; ++string) *string = Lower(*string);
}
EFIAPI void StrUpr(uefi::UnicodeCollation*, char16_t* string) {
  for (; *string != 0; ++string) *string = Upper(*string);
}
EFIAPI void FatToStr(uefi::UnicodeCollation*, uint64_t fat_size, const char* fat, char16_t* string) {
  // The buffer needs room for fat_size characters and the terminator. The cast keeps bytes from
  // 0x80 up from being sign-extended.
  for (uint64_t i = 0; i < fat_size && fat[i] != 0; ++i) *string++ = static_cast<uint8_t>(fat[i]);
  *string = 0;
}
// Characters that a short name cannot hold become '_'; the answer tells whether any did.
EFIAPI uint8_t StrToFat(uefi::UnicodeCollation*, const char16_t* string, uint64_t fat_size, char* fat) {
  bool replaced = false;
  // Only stored characters count towards fat_size, so skipped dots and spaces take no room: "a
  // b.c" gives "ABC". No terminator is written.
  for (uint64_t i = 0; i < fat_size && *string != 0; ++string) {
    const char16_t c = Upper(*string);
    if (c == u'.' || c == u' ') continue;
    const bool allowed = c < 0x80 && c > 0x20 && c != u'"' && c != u'*' && c != u'+' && c != u',' && c != u'/' &&
                         c != u':' && c != u';' && c != u'<' && c != u'=' && c != u'>' && c != u'?' && c != u'[' &&
                         c != u'\\' && c != u']' && c != u'|';
    fat[i++] = allowed ? static_cast<char>(c) : '_';
    replaced |= !allowed;
  }
  return replaced ? 1 : 0;
}

}  // namespace

uefi::UnicodeCollation2* Collation() {
  static uefi::UnicodeCollation2 collation = [] {
    uefi::UnicodeCollation2 c{};
    c.StriColl = StriColl;
    c.MetaiMatch = MetaiMatch;
    c.StrLwr = StrLwr;
    c.StrUpr = StrUpr;
    c.FatToStr = FatToStr;
    c.StrToFat = StrToFat;
    c.SupportedLanguages = "en";
    return c;
  }();
  return &collation;
}

}  // namespace fake
