// A small IFR writer and an environment with questions, strings, storage and rules held in maps, shared by the
// evaluator's tests and its fuzz target.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/forms/expression_environment.h"
#include "engine/forms/ifr_opcodes.h"

namespace engine::testing {

// Opcodes written one after another; each call adds one opcode with its header.
class Ifr {
 public:
  Ifr& Op(uint8_t code, std::vector<uint8_t> operands = {}, bool scope = false) {
    bytes_.push_back(code);
    bytes_.push_back(static_cast<uint8_t>((operands.size() + 2) | (scope ? ifr::kScopeBit : 0)));
    bytes_.insert(bytes_.end(), operands.begin(), operands.end());
    return *this;
  }
  Ifr& Scope(uint8_t code, std::vector<uint8_t> operands = {}) { return Op(code, std::move(operands), true); }
  Ifr& End() { return Op(ifr::kEnd); }
  Ifr& U8(uint8_t v) { return Op(ifr::kUint8, {v}); }
  Ifr& U16(uint16_t v) { return Op(ifr::kUint16, Le(v, 2)); }
  Ifr& U32(uint32_t v) { return Op(ifr::kUint32, Le(v, 4)); }
  Ifr& U64(uint64_t v) { return Op(ifr::kUint64, Le(v, 8)); }
  Ifr& True() { return Op(ifr::kTrue); }
  Ifr& False() { return Op(ifr::kFalse); }
  Ifr& Str(uint16_t id) { return Op(ifr::kStringRef1, Le(id, 2)); }
  Ifr& Question(uint16_t id) { return Op(ifr::kQuestionRef1, Le(id, 2)); }
  Ifr& EqIdVal(uint16_t id, uint16_t v) {
    std::vector<uint8_t> operands = Le(id, 2);
    for (uint8_t b : Le(v, 2)) operands.push_back(b);
    return Op(ifr::kEqIdVal, operands);
  }
  Ifr& Raw(std::vector<uint8_t> raw) {
    bytes_.insert(bytes_.end(), raw.begin(), raw.end());
    return *this;
  }
  Ifr& Then(const Ifr& more) { return Raw(more.bytes_); }

  const std::vector<uint8_t>& bytes() const { return bytes_; }
  base::Bytes span() const { return base::Bytes(bytes_.data(), bytes_.size()); }

  static std::vector<uint8_t> Le(uint64_t v, size_t width) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return out;
  }

 private:
  std::vector<uint8_t> bytes_;
};

// A condition around the expression: SUPPRESS_IF, the expression, END.
inline Ifr Condition(const Ifr& expression, uint8_t start = ifr::kSuppressIf) {
  return Ifr().Scope(start).Then(expression).End();
}

class FakeEnvironment : public ExpressionEnvironment {
 public:
  std::map<uint16_t, uint64_t> questions;
  std::map<uint16_t, std::u16string> text_questions;  // questions whose reading is a stored text
  std::map<uint16_t, std::u16string> strings;
  std::map<uint8_t, std::vector<uint8_t>> rules;
  std::map<std::pair<uint16_t, uint16_t>, uint64_t> storage;  // (varstore, offset) -> value
  std::vector<const uint8_t*> checks_seen;
  uint16_t next_string = 0x100;
  size_t strings_added = 0;

  base::Result<QuestionReading> QuestionValue(const ExpressionSite& site, uint16_t id) override {
    checks_seen.push_back(site.check);
    QuestionReading reading;
    if (auto t = text_questions.find(id); t != text_questions.end()) {
      reading.text = TRY(base::Text::Copy(t->second));
      return reading;
    }
    if (auto q = questions.find(id); q != questions.end()) reading.value = HiiValue::Uint64(q->second);
    return reading;
  }
  base::Result<QuestionReading> QuestionValueAt(const ExpressionSite& site, const QuestionPlace& place,
                                                uint16_t id) override {
    if (place.device_path_string == 0xBAD) return base::kInvalidParameter;  // several pages match
    QuestionReading reading;
    reading.value = HiiValue::Uint64(place.formset ? 0xF0 + id : 0xD0 + id);
    return reading;
  }
  base::Result<base::Bytes> RuleExpression(const ExpressionSite&, uint8_t rule_id) override {
    auto rule = rules.find(rule_id);
    if (rule == rules.end()) return base::kNotFound;
    return base::Bytes(rule->second.data(), rule->second.size());
  }
  base::Result<base::Text> StringText(uefi::HiiHandle, uint16_t id) override {
    auto s = strings.find(id);
    if (s == strings.end()) return base::kNotFound;
    return base::Text::Copy(s->second);
  }
  base::Result<uint16_t> SetString(uefi::HiiHandle, uint16_t id, base::Ucs2View text) override {
    if (id == 0) {
      id = next_string++;
      ++strings_added;
    } else if (strings.find(id) == strings.end()) {
      return base::kNotFound;
    }
    strings[id] = std::u16string(text);
    return id;
  }
  base::Status ChangeCase(LetterCase to, base::Text& text) override {
    for (size_t i = 0; i < text.length(); ++i) {
      char16_t& c = text.data()[i];
      if (to == LetterCase::kUpper && c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
      if (to == LetterCase::kLower && c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    }
    return base::kSuccess;
  }
  base::Result<bool> MetaiMatch(base::Ucs2View string, base::Ucs2View pattern) override {
    return Glob(string, pattern);
  }
  base::Result<uint64_t> ReadStorage(const ExpressionSite&, uint16_t varstore, uint16_t offset,
                                     uint8_t width) override {
    if (varstore == 0) return base::kNotFound;
    const uint64_t mask = width >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * width)) - 1;
    return storage[{varstore, offset}] & mask;
  }
  base::Status WriteStorage(const ExpressionSite&, uint16_t varstore, uint16_t offset, uint8_t width,
                            uint64_t value) override {
    if (varstore == 0) return base::kNotFound;
    const uint64_t mask = width >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * width)) - 1;
    storage[{varstore, offset}] = value & mask;
    return base::kSuccess;
  }

 private:
  static bool Glob(base::Ucs2View s, base::Ucs2View p) {
    if (p.empty()) return s.empty();
    if (p[0] == u'*') return Glob(s, p.substr(1)) || (!s.empty() && Glob(s.substr(1), p));
    if (s.empty()) return false;
    if (p[0] != u'?' && p[0] != s[0]) return false;
    return Glob(s.substr(1), p.substr(1));
  }
};

}  // namespace engine::testing
