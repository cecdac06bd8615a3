// Formsets written opcode by opcode for the forms parser's tests, its fuzz target and its benchmark: the FORM_SET,
// stores, forms and questions with their common header, wrapped as a forms package and as a package list.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/forms/form_build.h"
#include "tests/unit/engine/forms/expression_fixture.h"

namespace engine::testing {

// Copies the GUID as it lies in memory, which on the little-endian targets of UEFI is also its
// layout inside opcodes and package headers.
inline std::vector<uint8_t> GuidBytes(const uefi::Guid& guid) {
  std::vector<uint8_t> out(16);
  std::memcpy(out.data(), &guid, 16);
  return out;
}

inline std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// The calls append opcodes in order and return the builder for chaining. Nothing balances the
// scopes: a caller closes what it opens with End, and tests can leave a scope open on purpose.
class Formset : public Ifr {
 public:
  using Ifr::Le;

  Formset& Begin(const uefi::Guid& guid, uint16_t title, const uefi::Guid& klass = kPlatformSetupClassGuid) {
    // The lone 1 is the flags byte, whose low bits count the class GUIDs that follow. The opcode
    // opens the formset's scope.
    Scope(0x0E, Cat({GuidBytes(guid), Le(title, 2), Le(0, 2), {1}, GuidBytes(klass)}));
    return *this;
  }
  Formset& ClassGuid(uint8_t extension, uint16_t value) {
    Op(ifr::kGuid, Cat({GuidBytes(uefi::MakeGuid("0F0B1735-87A0-4193-B266-538C38AF48CE")), {extension}, Le(value, 2)}));
    return *this;
  }
  Formset& VarStore(uint16_t id, const uefi::Guid& guid, uint16_t size, const std::string& name) {
    std::vector<uint8_t> ascii(name.begin(), name.end());
    ascii.push_back(0);
    // Here the GUID comes before the store id; in the EFI and name/value variants below the id
    // comes first.
    Op(ifr::kVarStore, Cat({GuidBytes(guid), Le(id, 2), Le(size, 2), ascii}));
    return *this;
  }
  Formset& VarStoreEfi(uint16_t id, const uefi::Guid& guid, uint32_t attributes, uint16_t size,
                       const std::string& name) {
    std::vector<uint8_t> ascii(name.begin(), name.end());
    ascii.push_back(0);
    Op(ifr::kVarStoreEfi, Cat({Le(id, 2), GuidBytes(guid), Le(attributes, 4), Le(size, 2), ascii}));
    return *this;
  }
  Formset& VarStoreNameValue(uint16_t id, const uefi::Guid& guid) {
    Op(ifr::kVarStoreNameValue, Cat({Le(id, 2), GuidBytes(guid)}));
    return *this;
  }
  Formset& Form(uint16_t id, uint16_t title) {
    Scope(ifr::kForm, Cat({Le(id, 2), Le(title, 2)}));
    return *this;
  }
  // A question opcode: the common header, then the opcode's own fields.
  Formset& Question(uint8_t code, uint16_t prompt, uint16_t id, uint16_t varstore, uint16_t offset, uint8_t flags,
                    std::vector<uint8_t> own = {}, bool scope = false) {
    Op(code, Cat({Le(prompt, 2), Le(0, 2), Le(id, 2), Le(varstore, 2), Le(offset, 2), {flags}, own}), scope);
    return *this;
  }
  Formset& OneOf(uint16_t prompt, uint16_t id, uint16_t varstore, uint16_t offset, uint8_t size_code = 0) {
    // The zeros are minimum, maximum and step, each as wide as the value: size code 0 gives 3
    // bytes, code 1 gives 6 and code 3 gives 24. The scope is opened for the options, so an End
    // has to follow.
    return Question(ifr::kOneOf, prompt, id, varstore, offset, 0,
                    Cat({{size_code}, std::vector<uint8_t>(3 * (size_t{1} << (size_code & 3)), 0)}), true);
  }
  Formset& Option(uint16_t text, uint8_t flags, uint8_t value) {
    // The text id goes in low byte first, and the 0 after the flags is the type of a one-byte
    // value.
    Op(ifr::kOneOfOption, {static_cast<uint8_t>(text), static_cast<uint8_t>(text >> 8), flags, 0, value});
    return *this;
  }
  // In the defaults byte, 0x01 sets the standard default and 0x02 the manufacturing default.
  Formset& Checkbox(uint16_t prompt, uint16_t id, uint16_t varstore, uint16_t offset, uint8_t defaults,
                    bool scope = false) {
    return Question(ifr::kCheckbox, prompt, id, varstore, offset, 0, {defaults}, scope);
  }
  Formset& Ref(uint16_t prompt, uint16_t form) { return Question(ifr::kRef, prompt, 0, 0, 0, 0, Le(form, 2)); }
  Formset& Default(uint16_t id, uint8_t type, std::vector<uint8_t> value) {
    Op(ifr::kDefault, Cat({Le(id, 2), {type}, value}));
    return *this;
  }
  Formset& Subtitle(uint16_t prompt) {
    Op(ifr::kSubtitle, Cat({Le(prompt, 2), Le(0, 2), {0}}));
    return *this;
  }
  // The condition's expression goes inside the scope opened here, followed by End.
  Formset& Check(uint8_t code, uint16_t error) {
    Scope(code, Le(error, 2));
    return *this;
  }

  // The forms package: its header, then the opcodes.
  std::vector<uint8_t> Package() const {
    // The length takes three bytes and includes the four-byte header: 100 bytes of opcodes give
    // 104, stored as 0x68, 0, 0, and then the type 2 for forms.
    const uint32_t length = static_cast<uint32_t>(bytes().size() + 4);
    std::vector<uint8_t> out = {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                                static_cast<uint8_t>(length >> 16), 2};
    out.insert(out.end(), bytes().begin(), bytes().end());
    return out;
  }
  // A package list holding the forms package and an end package.
  std::vector<uint8_t> PackageList(const uefi::Guid& guid) const {
    const std::vector<uint8_t> forms = Package();
    // 20 is the list header, a 16-byte GUID and a four-byte length, and the last 4 is the end
    // package. With 100 bytes of opcodes the forms package is 104 bytes and the list 128.
    const uint32_t length = static_cast<uint32_t>(20 + forms.size() + 4);
    return Cat({GuidBytes(guid), Le(length, 4), forms, {4, 0, 0, 0xDF}});
  }
};

}  // namespace engine::testing
