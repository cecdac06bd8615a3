/*
 * Builds NVAR stores byte by byte in memory and checks what NvarStore finds in them, for sound and
 * for damaged records. Record lays out one record from a RecordSpec, Concat joins records into a
 * store, and DataOf looks a name up under kVendor and returns its data. A next offset counts from
 * the start of the record that holds it, so the records of a chain must be joined in the order
 * their offsets assume. A failed lookup comes back from DataOf as empty data, so the variables
 * meant to be found carry at least one byte.
 */
#include "engine/variables/nvar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uefi::Guid kVendor = uefi::MakeGuid("EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9");

struct RecordSpec {
  uint8_t attributes = nvar_attribute::kValid | nvar_attribute::kGuidInline;
  std::u16string name = u"Setup";
  Bytes data;
  uint32_t next = NvarStore::kNoNext;
  bool checksummed = false;  // adds an extended header whose flag asks for a checksum
  // Used when the attributes lack kGuidInline. The index counts 16-byte GUIDs back from the end of
  // the store, so 0 is the last one.
  uint8_t guid_index = 0;
};

// Lays out one record as the store format gives it.
Bytes Record(const RecordSpec& spec) {
  // The flag is merged in before the header is built, so that the attributes byte and the checksum
  // over it agree.
  uint8_t attributes = spec.attributes | (spec.checksummed ? nvar_attribute::kExtendedHeader : 0);
  Bytes body;
  // A data-only record carries neither GUID nor name; its data starts right after the header, and
  // the head of the chain identifies it.
  if ((attributes & nvar_attribute::kDataOnly) == 0) {
    if ((attributes & nvar_attribute::kGuidInline) != 0) {
      const auto* g = reinterpret_cast<const uint8_t*>(&kVendor);
      body.insert(body.end(), g, g + 16);
    } else {
      body.push_back(spec.guid_index);
    }
    for (char16_t c : spec.name) {
      if ((attributes & nvar_attribute::kAsciiName) != 0) {
        body.push_back(static_cast<uint8_t>(c));
      } else {
        body.push_back(static_cast<uint8_t>(c));
        body.push_back(static_cast<uint8_t>(c >> 8));
      }
    }
    // The terminator is as wide as a character: one zero byte for an ASCII name, two for a UTF-16
    // one.
    body.push_back(0);
    if ((attributes & nvar_attribute::kAsciiName) == 0) body.push_back(0);
  }
  body.insert(body.end(), spec.data.begin(), spec.data.end());
  if (spec.checksummed) {
    body.push_back(0x01);  // flags: checksum present; then a checksum byte and the u16 size of this header
    body.push_back(0x00);
    body.push_back(4);
    body.push_back(0);
  }
  // The 10 bytes are the signature (4), the size (2), next (3) and the attributes (1). A "Setup"
  // record with an inline GUID and two data bytes takes 10 + 16 + 12 + 2 = 40.
  const uint16_t size = static_cast<uint16_t>(10 + body.size());
  Bytes record = {'N',
                  'V',
                  'A',
                  'R',
                  static_cast<uint8_t>(size),
                  static_cast<uint8_t>(size >> 8),
                  static_cast<uint8_t>(spec.next),
                  static_cast<uint8_t>(spec.next >> 8),
                  static_cast<uint8_t>(spec.next >> 16),
                  attributes};
  record.insert(record.end(), body.begin(), body.end());
  if (spec.checksummed) {
    // The sum covers the size, the attributes and the body, but neither the signature nor next.
    // The checksum byte, third from the end, is still zero while summing, so storing the negated
    // sum brings the total to zero modulo 256.
    uint8_t sum = static_cast<uint8_t>(attributes + record[4] + record[5]);
    for (size_t i = 10; i < record.size(); ++i) sum = static_cast<uint8_t>(sum + record[i]);
    record[record.size() - 3] = static_cast<uint8_t>(-sum);
  }
  return record;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

std::vector<uint8_t> DataOf(const Bytes& store, const std::u16string& name = u"Setup") {
  const NvarStore nvar{base::Bytes(store)};
  base::Result<base::Bytes> found = nvar.Find(name, kVendor);
  // An error and a variable without data both give an empty vector here.
  if (!found.ok()) return {};
  return {found->begin(), found->end()};
}

TEST(NvarStore, NewestDataIsTheLastValidRecordOfTheChain) {
  const Bytes head = Record({.data = {1, 1}});
  const Bytes middle = Record({.attributes = nvar_attribute::kValid | nvar_attribute::kDataOnly, .data = {2, 2}});
  const Bytes last =
      Record({.attributes = nvar_attribute::kValid | nvar_attribute::kDataOnly, .data = {3, 3}, .checksummed = true});
  // Setting next doesn't change a record's length, so the sizes of the unchained copies serve as
  // offsets. The head takes 40 bytes and the middle 12, which puts the last record at 52.
  RecordSpec chained_head{.data = {1, 1}, .next = static_cast<uint32_t>(head.size())};
  RecordSpec chained_middle{.attributes = nvar_attribute::kValid | nvar_attribute::kDataOnly,
                            .data = {2, 2},
                            .next = static_cast<uint32_t>(middle.size())};
  const Bytes store = Concat({Record(chained_head), Record(chained_middle), last});
  EXPECT_EQ(DataOf(store), (Bytes{3, 3}));

  // A last record whose checksum fails ends the chain at the middle one.
  Bytes damaged = store;
  // The last record ends in two data bytes and a four-byte extended header, so the fifth byte from
  // the end is its second data byte.
  damaged[damaged.size() - 5] ^= 0xFF;
  EXPECT_EQ(DataOf(damaged), (Bytes{2, 2}));
}

TEST(NvarStore, FindsNamesInEitherFormAndGuidsFromTheTable) {
  Bytes store =
      Concat({Record({.data = {9}}), Record({.attributes = nvar_attribute::kValid | nvar_attribute::kAsciiName,
                                             .name = u"Lang",
                                             .data = {7, 7, 7},
                                             .guid_index = 0})});
  store.resize(store.size() + 32, 0xFF);  // free space, then the GUID table at the end
  const auto* g = reinterpret_cast<const uint8_t*>(&kVendor);
  // The GUID overwrites the last 16 of the 32 added bytes and leaves 16 erased ones between the
  // records and the table.
  std::copy(g, g + 16, store.end() - 16);
  EXPECT_EQ(DataOf(store, u"Setup"), (Bytes{9}));
  EXPECT_EQ(DataOf(store, u"Lang"), (Bytes{7, 7, 7}));
  // A prefix of a stored name must not match, so the comparison has to include the terminator.
  EXPECT_TRUE(DataOf(store, u"Lan").empty());
}

TEST(NvarStore, GetVariableReportsTheSizeBeforeCopying) {
  const Bytes store = Record({.data = {5, 6, 7}});
  const NvarStore nvar{base::Bytes(store)};
  uint64_t size = 0;
  // A size of zero with a null buffer is the usual way to ask for the length; the 3 it stores is
  // then the capacity for the second call.
  EXPECT_EQ(nvar.GetVariable(u"Setup", kVendor, &size, nullptr), base::kBufferTooSmall);
  EXPECT_EQ(size, 3u);
  uint8_t out[3] = {};
  EXPECT_EQ(nvar.GetVariable(u"Setup", kVendor, &size, out), base::kSuccess);
  EXPECT_EQ(out[2], 7);
  EXPECT_EQ(nvar.GetVariable(u"Other", kVendor, &size, out), base::kNotFound);
  EXPECT_EQ(nvar.GetVariable(u"Setup", kVendor, nullptr, out), base::kInvalidParameter);
}

TEST(NvarStore, MalformedRecordsEndOrSkipTheWalk) {
  const Bytes good = Record({.data = {4}});
  const Bytes other = Record({.name = u"Other", .data = {1}});
  // The two stepped-over cases start with a good record for another name, because a store whose
  // first record can't be read counts as empty. In the chain case the record is 39 bytes long, so
  // a next of 3 points back into the record itself.
  const struct {
    const char* what;
    Bytes store;
    bool found;
  } cases[] = {
      {"size of 0xFFFF ends the walk", Concat({{'N', 'V', 'A', 'R', 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x80}, good}), false},
      {"size of 10 ends the walk", Concat({{'N', 'V', 'A', 'R', 10, 0, 0xFF, 0xFF, 0xFF, 0x80}, good}), false},
      {"size past the end", Bytes{'N', 'V', 'A', 'R', 0x40, 0, 0xFF, 0xFF, 0xFF, 0x84, 1, 2}, false},
      {"erased record is stepped over",
       Concat({other, Bytes{'N', 'V', 'A', 'R', 12, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}, good}), true},
      {"bad signature is stepped over",
       Concat({other, Bytes{'X', 'V', 'A', 'R', 12, 0, 0xFF, 0xFF, 0xFF, 0x84, 0, 0}, good}), true},
      {"a store that starts with an unreadable record is empty",
       Concat({Bytes{'N', 'V', 'A', 'R', 12, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}, good}), false},
      {"next before the record's end ends the chain", Record({.data = {4}, .next = 3}), false},
      {"name without terminator", Bytes{'N', 'V', 'A', 'R', 30,  0,   0xFF, 0xFF, 0xFF, 0x86, 0,   'S', 'e', 't', 'u',
                                        'p', 'S', 'e', 't', 'u', 'p', 'S',  'e',  't',  'u',  'p', 'S', 'e', 't', 'u'},
       false},
      {"truncated header", Bytes{'N', 'V', 'A', 'R', 12}, false},
      {"empty store", Bytes{}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(!DataOf(c.store).empty(), c.found) << c.what;
}

}  // namespace
}  // namespace engine
