/*
 * Answers the page's questions about the board from the information providers, the memory profile
 * protocol, the fan tables and the storage list, turning raw results into owned strings and
 * optionals. A null text, a missing protocol or a missing fan table becomes nullopt, so the page
 * decides what to show instead. The object holds no state of its own: an answer is fetched again
 * whenever it is asked for.
 */
#include "setup/frontend/qv_mode_board.h"

#include <cstring>

#include "setup/frontend/board_info.h"
#include "setup/frontend/fan_page.h"
#include "setup/frontend/fan_tables.h"
#include "setup/frontend/storage_list.h"
#include "uefi/firmware.h"

namespace setup {
namespace {

// A provider's text, at most its block's characters; the block goes back to the pool.
std::optional<std::u16string> TakeText(char16_t* text) {
  // The copy is made before FreePool, since the block is gone afterwards; the count stops at
  // kBoardTextChars even when no terminator turns up within it.
  if (text == nullptr) return std::nullopt;
  size_t n = 0;
  while (n < kBoardTextChars && text[n] != 0) ++n;
  std::u16string copy(text, n);
  uefi::Boot().FreePool(text);
  return copy;
}

class ProviderFacts final : public QvBoardFacts {
 public:
  std::optional<std::u16string> InfoText(uint32_t item, uint64_t* value) override {
    char16_t* text = nullptr;
    uint64_t reading = 0;
    GetQvInfoText(item, &text, &reading);
    if (value != nullptr) *value = reading;
    return TakeText(text);
  }
  uint64_t HwValue(uint32_t item) override {
    uint64_t value = 0;
    ReadBoardHwValue(item, &value);
    return value;
  }
  std::optional<std::u16string> DimmSlotText(uint32_t slot) override {
    char16_t* text = nullptr;
    GetDimmSlotText(slot, &text);
    return TakeText(text);
  }
  std::optional<std::u16string> StorageText(uint32_t entry) override {
    const char16_t* text = nullptr;
    GetStorageDeviceRecord(entry, &text);
    // This text is read in place and not freed here, unlike the texts that go through TakeText.
    if (text == nullptr) return std::nullopt;
    size_t n = 0;
    while (n < kStorageTextChars && text[n] != 0) ++n;
    return std::u16string(text, n);
  }
  std::optional<uint8_t> TuningProfile() override {
    uint8_t index = 0;
    uint8_t count = 0;
    if (GetTuningProfileIndex(&index, &count) != 0 || count == 0) return std::nullopt;
    // An index beyond the last profile is pulled back to it: index 5 with 4 profiles gives 3. A
    // count of 0 has already left above, so the subtraction cannot wrap.
    return index < count ? index : static_cast<uint8_t>(count - 1);
  }
  void SetTuningProfile(uint8_t index) override { SetTuningProfileIndex(index); }
  void SyncTuningProfile() override { SyncTuningProfileWithOcSettings(); }
  bool WithoutPowerSaving() override {
    uint8_t type = 0;
    uint8_t flag = 0;
    // The type counts only when the platform read succeeds; otherwise the processor check alone
    // decides.
    return (ReadPlatformTypeNibble(&type, &flag) && (type == 3 || type == 4)) || IsCpuFamily17Model08();
  }
  std::optional<uint8_t> MemoryProfileKind() override {
    protocols::MemoryProfileProtocol* p = LocatedMemoryProfile();
    if (p == nullptr || p->GetProfileKind == nullptr) return std::nullopt;
    const uint8_t kind = p->GetProfileKind();
    // Only kinds 0-3 are known; any other offers no profile.
    return kind <= protocols::memory_profile::kBoth ? kind : protocols::memory_profile::kNone;
  }
  void SelectMemoryProfile(uint8_t option) override {
    protocols::MemoryProfileProtocol* p = LocatedMemoryProfile();
    if (p != nullptr && p->SelectProfile != nullptr) (void)p->SelectProfile(option);
  }
  std::optional<uint8_t> CurrentMemoryProfile() override {
    protocols::MemoryProfileProtocol* p = LocatedMemoryProfile();
    if (p == nullptr || p->GetCurrentProfile == nullptr) return std::nullopt;
    uint8_t current = protocols::memory_profile::kNoCurrent;
    if (p->GetCurrentProfile(&current) != 0) return std::nullopt;
    return current;
  }
  std::u16string MemoryProfileName() override {
    protocols::MemoryProfileProtocol* p = LocatedMemoryProfile();
    if (p == nullptr) return {};
    size_t n = 0;
    while (n < protocols::MemoryProfileProtocol::kNameLength && p->current_name[n] != 0) ++n;
    return std::u16string(p->current_name, n);
  }
  std::optional<std::array<uint8_t, 224>> CpuFanGraph(int32_t width, int32_t height) override {
    (void)BuildFanControlTables();
    const protocols::FanControlTable* live = LiveFanTable(kCpuFanId);
    if (live == nullptr) return std::nullopt;
    // The mapping rewrites the curves in place as graph pixels, so it works on a copy and the live
    // table keeps its own units.
    protocols::FanControlTable copy = *live;
    for (protocols::FanCurve& curve : copy.curves) MapFanCurveToGraph(curve, width, height);
    std::array<uint8_t, 224> bytes{};
    // The page takes the table as plain bytes; the build stops here if the table's size ever
    // differs from the 224 bytes.
    static_assert(sizeof copy == bytes.size());
    std::memcpy(bytes.data(), &copy, bytes.size());
    return bytes;
  }
};

}  // namespace

std::unique_ptr<QvBoardFacts> MakeProviderFacts() { return std::make_unique<ProviderFacts>(); }

}  // namespace setup
