// Pure routines over outside data: device-path sizing, hex text, configuration strings, hand-off blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/support/compare_bytes.h"
#include "engine/support/config_string.h"
#include "engine/support/device_path_builder.h"
#include "engine/support/firmware_tables.h"
#include "engine/support/hex_text.h"

namespace engine {
namespace {

using Bytes = std::vector<uint8_t>;

// A node whose header claims `length`; it holds `held` bytes (the length itself by default).
Bytes Node(uint8_t type, uint8_t subtype, uint16_t length, size_t held = 0) {
  // At least four bytes are made even for a claimed length of 0 or 3, so the header writes below
  // stay inside the vector. Node(1, 1, 200, 8) makes the opposite case: 8 bytes that claim to be
  // 200.
  Bytes node(held != 0 ? held : (length < 4 ? 4 : length), 0xAA);
  node[0] = type;
  node[1] = subtype;
  // The length is stored low byte first, in two single bytes.
  node[2] = static_cast<uint8_t>(length);
  node[3] = static_cast<uint8_t>(length >> 8);
  return node;
}
Bytes End() { return Node(0x7F, 0xFF, 4); }
Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The size includes the end node: 12 + 6 + 4 = 22 for the two-node row. A broken node is left out,
// so the length-0 row gives 8, the size of the good node before it.
TEST(DevicePathSize, WalksNodesToTheEndNode) {
  const struct {
    const char* what;
    Bytes path;
    size_t size;
    bool ends_itself = true;  // the walk stops within the path without knowing the buffer's size
  } cases[] = {
      {"a lone end node", End(), 4},
      {"two nodes", Join({Node(2, 1, 12), Node(1, 1, 6), End()}), 22},
      {"an end-of-instance node is no end", Join({Node(2, 1, 8), Node(0x7F, 0x01, 4), End()}), 16},
      {"a node of length 0 ends the walk", Join({Node(2, 1, 8), Node(1, 1, 0), End()}), 8},
      {"a node of type 0 ends the walk", Join({Node(2, 1, 8), Node(0, 1, 8), End()}), 8},
      {"a node shorter than its header ends the walk", Join({Node(2, 1, 8), Node(1, 1, 3), End()}), 8},
      {"a node past the buffer ends the walk", Join({Node(2, 1, 8), Node(1, 1, 200, 8)}), 8, false},
      {"no end node before the buffer ends", Join({Node(2, 1, 8), Node(1, 1, 6)}), 14, false},
      {"an empty buffer", Bytes(), 0, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DevicePathSize(base::Bytes(c.path)), c.size) << c.what;
    // Where the walk meets an end node or a node that ends it, the buffer's size does not matter.
    if (c.ends_itself) {
      // This overload has no bound and trusts the headers, so rows marked false would make it read
      // past the vector.
      EXPECT_EQ(DevicePathSize(reinterpret_cast<const uefi::DevicePathNode*>(c.path.data())), c.size) << c.what;
    }
  }
  // The cast picks the pointer overload.
  EXPECT_EQ(DevicePathSize(static_cast<const uefi::DevicePathNode*>(nullptr)), 0u);
}

TEST(CompareBytes, DiffersAsSignedBytes) {
  const uint8_t high[] = {1, 0x80};
  const uint8_t low[] = {1, 0x01};
  // As a signed byte 0x80 is -128 and sorts below 1; an unsigned comparison would give the
  // opposite order.
  EXPECT_LT(CompareBytes(high, low, 2), 0);
  EXPECT_GT(CompareBytes(low, high, 2), 0);
  EXPECT_EQ(CompareBytes(low, low, 2), 0);
  EXPECT_EQ(CompareBytes(high, low, 1), 0);
  // The result is the difference of the first unequal bytes, here 129, and not just a sign.
  EXPECT_EQ(CompareBytes(low, high, 2), 1 - (-128));
}

TEST(HexTextToBytes, StoresTheNumberLeastSignificantByteFirst) {
  // The 0xEE filler shows which bytes were written: out[3] must still hold it afterwards.
  uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  // Reading stops at '&'. Five digits need three bytes, and the odd digit ends up alone in the
  // highest one, 0x01.
  auto number = HexTextToBytes(out, u"12345&WIDTH");
  ASSERT_TRUE(number);
  EXPECT_EQ(number->digits, 5u);
  EXPECT_EQ(number->bytes, 3u);
  EXPECT_EQ(out[0], 0x45);
  EXPECT_EQ(out[1], 0x23);
  EXPECT_EQ(out[2], 0x01);
  EXPECT_EQ(out[3], 0xEE);

  // No digits at all is a success with zero bytes, not an error.
  auto none = HexTextToBytes(out, u"&x");
  ASSERT_TRUE(none);
  EXPECT_EQ(none->bytes, 0u);

  // Nine digits need five bytes and only four are there; rounding down would wrongly accept them.
  EXPECT_EQ(HexTextToBytes(out, u"123456789").status(), base::kBufferTooSmall);
  EXPECT_EQ(HexBytesNeeded(CountHexDigits(u"123456789")), 5u);
  EXPECT_EQ(HexTextToBytes(base::MutableBytes(), u"aB").status(), base::kBufferTooSmall);
}

TEST(HexText, UnitsAndEncoders) {
  // Four digits make one character, highest first: 0053 is 'S'.
  auto name = HexTextToUnits(u"00530065007400750070&");
  ASSERT_TRUE(name);
  EXPECT_EQ(name->view(), u"Setup");
  // The last two digits don't fill a character and are dropped.
  auto partial = HexTextToUnits(u"004100");
  ASSERT_TRUE(partial);
  EXPECT_EQ(partial->view(), u"A");

  const uint8_t value[] = {0x34, 0x12, 0xAB};
  // Six digits and the terminator fill it exactly, which is why the span of 6 below is refused.
  char16_t text[7];
  auto digits = BytesToHexText(text, value);
  ASSERT_TRUE(digits);
  EXPECT_EQ(*digits, 6u);
  // The bytes are written from the last to the first, so the text reads as the number 0xAB1234.
  EXPECT_EQ(std::u16string(text), u"AB1234");
  EXPECT_EQ(BytesToHexText(std::span<char16_t>(text, 6), value).status(), base::kBufferTooSmall);

  auto number = ValueToHexText(value);
  ASSERT_TRUE(number);
  EXPECT_EQ(number->view(), u"AB1234");
  // Ten bytes are too many for a number, so they are written as 16-bit units in their stored
  // order: 'A', 0 becomes 0041 and the final 0x34, 0x12 becomes 1234.
  const uint8_t long_value[] = {'A', 0, 'b', 0, 'c', 0, 'd', 0, 0x34, 0x12};
  auto as_text = ValueToHexText(long_value);
  ASSERT_TRUE(as_text);
  EXPECT_EQ(as_text->view(), u"00410062006300641234");

  auto string = StringToHexText(u"Az");
  ASSERT_TRUE(string);
  EXPECT_EQ(string->view(), u"0041007a");
  // Unlike the number form above, a block keeps the order of its bytes in memory, and its digits
  // are lower case.
  auto block = BlockToHexText(value);
  ASSERT_TRUE(block);
  EXPECT_EQ(block->view(), u"3412ab");
}

TEST(StripConfigValues, TurnsAResponseIntoARequest) {
  const struct {
    std::u16string response;
    std::u16string request;
  } cases[] = {
      {u"GUID=0&NAME=0&PATH=0&OFFSET=0&WIDTH=4&VALUE=01000000&OFFSET=4&WIDTH=1&VALUE=ff",
       u"GUID=0&NAME=0&PATH=0&OFFSET=0&WIDTH=4&OFFSET=4&WIDTH=1"},
      {u"&VALUE=&VALUE=1", u""},
      {u"OFFSET=0&VALUEX=1", u"OFFSET=0&VALUEX=1"},
      {u"no values", u"no values"},
  };
  for (const auto& c : cases) {
    std::u16string text = c.response;
    // The null becomes part of size(), so the span handed over includes it.
    text.push_back(0);
    const size_t length = StripConfigValues(std::span<char16_t>(text.data(), text.size()));
    EXPECT_EQ(length, c.request.size());
    // The string object keeps its old size, so c_str() is used to compare just up to the new
    // terminator.
    EXPECT_EQ(std::u16string(text.c_str()), c.request);
  }
  // Without a terminator the span's end bounds the work.
  std::u16string unterminated = u"A&VALUE=12";
  // The cut leaves "A", and the terminator goes to index 1, where "&VALUE" began.
  EXPECT_EQ(StripConfigValues(std::span<char16_t>(unterminated.data(), unterminated.size())), 1u);
  EXPECT_EQ(unterminated[1], 0);
}

Bytes Hob(uint16_t type, uint16_t length) {
  // A block always gets 8 bytes for its header, even when it claims a length of 0.
  Bytes hob(length < 8 ? 8 : length, 0);
  hob[0] = static_cast<uint8_t>(type);
  hob[1] = static_cast<uint8_t>(type >> 8);
  hob[2] = static_cast<uint8_t>(length);
  hob[3] = static_cast<uint8_t>(length >> 8);
  return hob;
}

TEST(FindNextCapsuleHob, StepsToTheNextCapsuleBlock) {
  const Bytes list = Join({Hob(1, 16), Hob(0xB, 24), Hob(4, 8), Hob(0xB, 24), Hob(0xFFFF, 8)});
  auto first = FindNextCapsuleHob(base::Bytes(list), 0);
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, 16u);
  // The search starts behind the block at the given offset, so passing the last result back moves
  // on: 16 + 24 + 8 = 48.
  auto second = FindNextCapsuleHob(base::Bytes(list), *first);
  ASSERT_TRUE(second);
  EXPECT_EQ(*second, 48u);
  EXPECT_EQ(FindNextCapsuleHob(base::Bytes(list), *second).status(), base::kNotFound);

  const auto* hob = reinterpret_cast<const uefi::HobHeader*>(list.data());
  // The pointer form moves the caller's pointer forward. It gets no size, so the list must have
  // its closing block.
  EXPECT_EQ(FindNextCapsuleHob(&hob), base::kSuccess);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(hob) - list.data(), 16);
  EXPECT_EQ(FindNextCapsuleHob(nullptr), base::kInvalidParameter);
}

// A length of 0 would never advance the walk, so it has to stop there, and the 0xB block behind it
// must not be found.
TEST(FindNextCapsuleHob, StopsAtABrokenList) {
  const struct {
    const char* what;
    Bytes list;
  } cases[] = {
      {"a block of length 0", Join({Hob(1, 8), Hob(2, 0), Hob(0xB, 8)})},
      {"a block past the end", Join({Hob(1, 8), Hob(2, 64)})},
      {"no end-of-list block", Join({Hob(1, 8), Hob(2, 8)})},
  };
  for (const auto& c : cases) EXPECT_EQ(FindNextCapsuleHob(base::Bytes(c.list), 0).status(), base::kNotFound) << c.what;
}

}  // namespace
}  // namespace engine
