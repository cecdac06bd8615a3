// The edit-field pop-up of the POST services: a titled box of labelled text fields, each with its own length,
// character filter and masking, confirmed with Enter on the last field.
#pragma once

#include <cstdint>

#include "base/result.h"
#include "uefi/types.h"

namespace engine {

class Engine;

enum class FieldFilter : uint8_t { kDigits = 1, kLetters = 2, kLettersAndDigits = 3, kValidated = 4 };

#pragma pack(push, 1)
struct EditFieldDefinition {
  uint16_t prompt;     // string id in the pop-up's HII handle
  uint8_t max_length;  // characters
  uint8_t filter;      // a FieldFilter, anything else admits every character
  uint8_t echo;        // non-zero: shown as '*'
  uint8_t reserved5[3];
  char16_t* buffer;  // the initial text in, the result out; max_length + 1 characters
};
#pragma pack(pop)
static_assert(sizeof(EditFieldDefinition) == 16);

// Admits a character of filter 4: field index, the character and the field's text; non-zero admits it.
using FieldValidator = uint8_t(EFIAPI*)(uint64_t field, uint64_t character, const char16_t* text);

// kAborted on Escape, the buffers untouched; success after Enter on the last field, every buffer holding its
// field's text. kInvalidParameter for a field without buffer or length; kUnsupported without a handle or when the
// pop-up would not fit on the screen.
base::Result<void> RunEditFieldsPopup(Engine& engine, void* hii_handle, uint16_t title, EditFieldDefinition* fields,
                                      uint16_t count, FieldValidator validate);

// Whether a field's filter lets a typed character in.
bool FieldAdmits(uint8_t filter, FieldValidator validate, uint16_t field, char16_t c, const char16_t* text);

}  // namespace engine
