// IFR opcodes as the forms packages of every driver carry them, and the two-byte header that starts each one: the
// opcode, then the length in bits 0-6 and the scope bit in bit 7. An opcode with the scope bit opens a scope that
// an END closes.
#pragma once

#include <cstdint>

#include "base/bytes.h"
#include "base/result.h"

namespace engine {

namespace ifr {
inline constexpr uint8_t kForm = 0x01;
inline constexpr uint8_t kSubtitle = 0x02;
inline constexpr uint8_t kText = 0x03;
inline constexpr uint8_t kOneOf = 0x05;
inline constexpr uint8_t kCheckbox = 0x06;
inline constexpr uint8_t kNumeric = 0x07;
inline constexpr uint8_t kPassword = 0x08;
inline constexpr uint8_t kOneOfOption = 0x09;
inline constexpr uint8_t kSuppressIf = 0x0A;
inline constexpr uint8_t kAction = 0x0C;
inline constexpr uint8_t kResetButton = 0x0D;
inline constexpr uint8_t kFormSet = 0x0E;
inline constexpr uint8_t kRef = 0x0F;
inline constexpr uint8_t kNoSubmitIf = 0x10;
inline constexpr uint8_t kInconsistentIf = 0x11;
inline constexpr uint8_t kEqIdVal = 0x12;
inline constexpr uint8_t kEqIdId = 0x13;
inline constexpr uint8_t kEqIdValList = 0x14;
inline constexpr uint8_t kAnd = 0x15;
inline constexpr uint8_t kOr = 0x16;
inline constexpr uint8_t kNot = 0x17;
inline constexpr uint8_t kRule = 0x18;
inline constexpr uint8_t kGrayOutIf = 0x19;
inline constexpr uint8_t kDate = 0x1A;
inline constexpr uint8_t kTime = 0x1B;
inline constexpr uint8_t kString = 0x1C;
inline constexpr uint8_t kDisableIf = 0x1E;
inline constexpr uint8_t kToLower = 0x20;
inline constexpr uint8_t kToUpper = 0x21;
inline constexpr uint8_t kMap = 0x22;
inline constexpr uint8_t kOrderedList = 0x23;
inline constexpr uint8_t kVersion = 0x28;
inline constexpr uint8_t kEnd = 0x29;
inline constexpr uint8_t kMatch = 0x2A;
inline constexpr uint8_t kGet = 0x2B;
inline constexpr uint8_t kSet = 0x2C;
inline constexpr uint8_t kRead = 0x2D;
inline constexpr uint8_t kWrite = 0x2E;
inline constexpr uint8_t kEqual = 0x2F;
inline constexpr uint8_t kNotEqual = 0x30;
inline constexpr uint8_t kGreaterThan = 0x31;
inline constexpr uint8_t kGreaterEqual = 0x32;
inline constexpr uint8_t kLessThan = 0x33;
inline constexpr uint8_t kLessEqual = 0x34;
inline constexpr uint8_t kBitwiseAnd = 0x35;
inline constexpr uint8_t kBitwiseOr = 0x36;
inline constexpr uint8_t kBitwiseNot = 0x37;
inline constexpr uint8_t kShiftLeft = 0x38;
inline constexpr uint8_t kShiftRight = 0x39;
inline constexpr uint8_t kAdd = 0x3A;
inline constexpr uint8_t kSubtract = 0x3B;
inline constexpr uint8_t kMultiply = 0x3C;
inline constexpr uint8_t kDivide = 0x3D;
inline constexpr uint8_t kModulo = 0x3E;
inline constexpr uint8_t kRuleRef = 0x3F;
inline constexpr uint8_t kQuestionRef1 = 0x40;
inline constexpr uint8_t kQuestionRef2 = 0x41;
inline constexpr uint8_t kUint8 = 0x42;
inline constexpr uint8_t kUint16 = 0x43;
inline constexpr uint8_t kUint32 = 0x44;
inline constexpr uint8_t kUint64 = 0x45;
inline constexpr uint8_t kTrue = 0x46;
inline constexpr uint8_t kFalse = 0x47;
inline constexpr uint8_t kToUint = 0x48;
inline constexpr uint8_t kToString = 0x49;
inline constexpr uint8_t kToBoolean = 0x4A;
inline constexpr uint8_t kMid = 0x4B;
inline constexpr uint8_t kFind = 0x4C;
inline constexpr uint8_t kToken = 0x4D;
inline constexpr uint8_t kStringRef1 = 0x4E;
inline constexpr uint8_t kStringRef2 = 0x4F;
inline constexpr uint8_t kConditional = 0x50;
inline constexpr uint8_t kQuestionRef3 = 0x51;
inline constexpr uint8_t kZero = 0x52;
inline constexpr uint8_t kOne = 0x53;
inline constexpr uint8_t kOnes = 0x54;
inline constexpr uint8_t kUndefined = 0x55;
inline constexpr uint8_t kLength = 0x56;
inline constexpr uint8_t kDup = 0x57;
inline constexpr uint8_t kThis = 0x58;
inline constexpr uint8_t kSpan = 0x59;
inline constexpr uint8_t kValue = 0x5A;
inline constexpr uint8_t kDefault = 0x5B;
inline constexpr uint8_t kFormMap = 0x5D;
inline constexpr uint8_t kCatenate = 0x5E;

inline constexpr uint8_t kLengthMask = 0x7F;
inline constexpr uint8_t kScopeBit = 0x80;
inline constexpr size_t kHeaderSize = 2;
}  // namespace ifr

// The statements, stores and tags that only the forms parser looks at.
namespace ifr {
inline constexpr uint8_t kLocked = 0x0B;
inline constexpr uint8_t kRefresh = 0x1D;
inline constexpr uint8_t kVarStore = 0x24;
inline constexpr uint8_t kVarStoreNameValue = 0x25;
inline constexpr uint8_t kVarStoreEfi = 0x26;
inline constexpr uint8_t kVarStoreDevice = 0x27;
inline constexpr uint8_t kGuid = 0x5F;
inline constexpr uint8_t kModalTag = 0x61;
inline constexpr uint8_t kRefreshId = 0x62;
}  // namespace ifr

// One opcode: its header and its whole bytes, header included.
struct IfrOpcode {
  uint8_t code = 0;
  bool opens_scope = false;
  base::Bytes bytes;

  // The operand bytes after the header, read through a reader that stops at the opcode's end.
  base::ByteReader operands() const { return base::ByteReader(bytes.subspan(ifr::kHeaderSize)); }
};

// The opcode at the reader's position, which moves past it. An opcode shorter than its header, or longer than
// what is left, is refused as kBadBufferSize: a length of 0 would otherwise never advance.
inline base::Result<IfrOpcode> ReadIfrOpcode(base::ByteReader& in) {
  base::Bytes rest = in.Peek();
  if (rest.size() < ifr::kHeaderSize) return base::kBadBufferSize;
  const size_t length = rest[1] & ifr::kLengthMask;
  if (length < ifr::kHeaderSize || length > rest.size()) return base::kBadBufferSize;
  IfrOpcode op;
  op.code = rest[0];
  op.opens_scope = (rest[1] & ifr::kScopeBit) != 0;
  op.bytes = TRY(in.Take(length));
  return op;
}

}  // namespace engine
