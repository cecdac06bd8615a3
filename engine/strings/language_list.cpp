#include "engine/strings/language_list.h"

#include <cstring>

#include "engine/strings/engine_string.h"
#include "engine/support/pool.h"
#include "engine/support/variable_read.h"
#include "uefi/guid.h"

namespace engine {
namespace {

constexpr std::string_view kFallbackLanguage = "en-US";

// The variable's text up to its first NUL; empty when it could not be read.
std::string_view TextOf(const base::Result<VariableData>& variable) {
  if (!variable.ok() || variable->bytes.empty()) return {};
  const char* text = reinterpret_cast<const char*>(variable->bytes.data());
  return std::string_view(text, ::strnlen(text, variable->size));
}

std::string_view FirstCode(std::string_view list) {
  std::string_view first;
  ForEachLanguageCode(list, [&](std::string_view code) {
    if (first.empty()) first = code;
  });
  return first;
}

template <typename T>
T* PoolArray(size_t count) {
  return static_cast<T*>(AllocZeroPool(count * sizeof(T)));
}

}  // namespace

void EngineLanguageList::Build(HiiStrings& strings) {
  Clear();
  built_ = true;
  const base::Result<VariableData> codes = ReadVariableAlloc(u"PlatformLangCodes", uefi::kGlobalVariableGuid);
  if (!FirstCode(TextOf(codes)).empty()) {
    (void)Fill(strings, TextOf(codes));
    return;
  }
  const base::Result<VariableData> current = ReadVariableAlloc(u"PlatformLang", uefi::kGlobalVariableGuid);
  const std::string_view code = FirstCode(TextOf(current));
  (void)Fill(strings, code.empty() ? kFallbackLanguage : code);
}

base::Status EngineLanguageList::Fill(HiiStrings& strings, std::string_view codes) {
  size_t count = 0;
  ForEachLanguageCode(codes, [&](std::string_view) { ++count; });
  entries_ = PoolArray<protocols::LanguageEntry>(count);
  if (entries_ == nullptr) return base::kOutOfResources;
  count_ = count;

  size_t at = 0;
  bool complete = true;
  ForEachLanguageCode(codes, [&](std::string_view code) {
    protocols::LanguageEntry& entry = entries_[at++];
    entry.string_id = kNoStringId;
    entry.code = PoolArray<char>(code.size() + 1);
    entry.wide_code = PoolArray<char16_t>(code.size() + 1);
    if (entry.code == nullptr || entry.wide_code == nullptr) {
      complete = false;
      return;
    }
    std::memcpy(entry.code, code.data(), code.size());
    for (size_t i = 0; i < code.size(); ++i) entry.wide_code[i] = static_cast<uint8_t>(code[i]);

    const base::Result<base::Text> name = strings.GetHiiString(kEngineStrings, kLanguageNameString, entry.wide_code);
    const base::Ucs2View text = name.ok() ? name->view() : base::Ucs2View();
    entry.name = PoolArray<char16_t>(text.size() + 1);
    if (entry.name == nullptr) {
      complete = false;
      return;
    }
    if (!text.empty()) std::memcpy(entry.name, text.data(), text.size() * sizeof(char16_t));
  });
  // An entry with a missing text would reach the override as a null pointer: the list goes whole or not at all.
  if (!complete) {
    Clear();
    built_ = true;
    return base::kOutOfResources;
  }
  for (size_t i = 0; i < count_; ++i) {
    entries_[i].string_id = AddEngineString(strings, entries(), kEngineStrings, entries_[i].name);
  }
  return base::kSuccess;
}

std::string_view EngineLanguageList::code(size_t index) const {
  if (index >= count_ || entries_[index].code == nullptr) return {};
  return entries_[index].code;
}

void EngineLanguageList::Clear() {
  for (size_t i = 0; i < count_; ++i) {
    uefi::PoolFree(entries_[i].code);
    uefi::PoolFree(entries_[i].wide_code);
    uefi::PoolFree(entries_[i].name);
  }
  uefi::PoolFree(entries_);
  entries_ = nullptr;
  count_ = 0;
  built_ = false;
}

}  // namespace engine
