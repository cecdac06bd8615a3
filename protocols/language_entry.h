// One language that setup offers, as the engine hands its language list to an outside override of the POST
// services: an array of these and its count. Every text is in boot-services pool and belongs to the engine.
#pragma once

#include <cstddef>
#include <cstdint>

namespace protocols {

struct LanguageEntry {
  char* code;           // RFC 4646, for example "en-US"
  char16_t* wide_code;  // the same code in UCS-2
  char16_t* name;       // the language's own name, for example "English"
  uint16_t string_id;   // the name's id in the engine's string package; 0xFFFF when it has none
};
static_assert(sizeof(LanguageEntry) == 32);
static_assert(offsetof(LanguageEntry, name) == 16);
static_assert(offsetof(LanguageEntry, string_id) == 24);

}  // namespace protocols
