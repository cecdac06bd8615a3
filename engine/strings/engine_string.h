// Texts that the engine adds to a string package in every language it offers.
#pragma once

#include <span>

#include "engine/strings/hii_strings.h"
#include "protocols/language_entry.h"
#include "uefi/hii.h"

namespace engine {

// Sets the text under one id in every language of the list; id 0 asks for a new id, which the first language
// that takes the text creates. A language that refuses the id gets a new one, and every language before it is
// set again under that. A language that takes no text at all is passed over. kNoStringId when none takes it.
uefi::StringId AddEngineString(HiiStrings& strings, std::span<const protocols::LanguageEntry> languages,
                               uefi::HiiHandle handle, const char16_t* text, uefi::StringId id = 0);

}  // namespace engine
