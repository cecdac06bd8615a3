#include "tests/fake_uefi/hii_config.h"

#include <cstring>

#include "base/status.h"
#include "base/ucs2.h"
#include "tests/fake_uefi/firmware.h"

namespace fake {
namespace {
using base::kInvalidParameter;

HiiConfigRoutingService& Of(const uefi::HiiConfigRouting* self) {
  return *reinterpret_cast<const HiiConfigRoutingService::Port*>(self)->owner;
}

EFIAPI uefi::EfiStatus CrExtract(const uefi::HiiConfigRouting* self, const char16_t* request, char16_t** progress,
                                 char16_t** results) {
  return Of(self).ExtractConfig(request, progress, results);
}
EFIAPI uefi::EfiStatus CrExport(const uefi::HiiConfigRouting* self, char16_t** results) {
  return Of(self).ExportConfig(results);
}
EFIAPI uefi::EfiStatus CrRoute(const uefi::HiiConfigRouting* self, const char16_t* configuration, char16_t** progress) {
  return Of(self).RouteConfig(configuration, progress);
}
EFIAPI uefi::EfiStatus CrBlockToConfig(const uefi::HiiConfigRouting* self, const char16_t* request,
                                       const uint8_t* block, uint64_t size, char16_t** config, char16_t** progress) {
  return Of(self).BlockToConfig(request, block, size, config, progress);
}
EFIAPI uefi::EfiStatus CrConfigToBlock(const uefi::HiiConfigRouting* self, const char16_t* response, uint8_t* block,
                                       uint64_t* size, char16_t** progress) {
  return Of(self).ConfigToBlock(response, block, size, progress);
}
// Alternative configurations are not kept by the fake.
EFIAPI uefi::EfiStatus CrGetAltConfig(const uefi::HiiConfigRouting*, const char16_t* response, const uefi::Guid*,
                                      const char16_t*, const uefi::DevicePathNode*, const uint16_t*,
                                      char16_t** alt_response) {
  if (response == nullptr || alt_response == nullptr) return kInvalidParameter.raw();
  return base::kNotFound.raw();
}

constexpr char16_t kHex[] = u"0123456789abcdef";

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

void AppendHexBytes(std::u16string& out, const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    out.push_back(kHex[bytes[i] >> 4]);
    out.push_back(kHex[bytes[i] & 0xF]);
  }
}

// A cursor over a configuration string that remembers how far it got, for the progress pointers.
class ConfigReader {
 public:
  explicit ConfigReader(const char16_t* text) : text_(text), view_(base::Ucs2Of(text)) {}

  size_t at() const { return at_; }
  bool done() const { return at_ >= view_.size(); }
  char16_t* here() const { return const_cast<char16_t*>(text_ + at_); }
  bool Peek(std::u16string_view word) const { return view_.substr(at_).starts_with(word); }
  bool Take(std::u16string_view word) {
    if (!Peek(word)) return false;
    at_ += word.size();
    return true;
  }
  // Hex digits up to the next '&' or the end.
  std::u16string_view Digits() {
    const size_t start = at_;
    while (at_ < view_.size() && HexValue(view_[at_]) >= 0) ++at_;
    return view_.substr(start, at_ - start);
  }
  // Moves to the next '&' (or the end).
  void SkipElement() {
    while (at_ < view_.size() && view_[at_] != u'&') ++at_;
  }

 private:
  const char16_t* text_;
  std::u16string_view view_;
  size_t at_ = 0;
};

bool ParseNumber(std::u16string_view digits, uint64_t* value) {
  if (digits.empty() || digits.size() > 16) return false;
  *value = 0;
  for (char16_t c : digits) *value = *value << 4 | static_cast<uint64_t>(HexValue(c));
  return true;
}

// Skips "GUID=...&NAME=...&PATH=..." and returns whether it was there.
bool SkipHeader(ConfigReader& in) {
  if (!in.Take(u"GUID=")) return false;
  in.SkipElement();
  if (!in.Take(u"&NAME=")) return false;
  in.SkipElement();
  if (!in.Take(u"&PATH=")) return false;
  in.SkipElement();
  return true;
}

// The separate configurations of a multi-configuration string, each from its "GUID=" on.
std::vector<std::u16string_view> SplitConfigs(std::u16string_view text) {
  std::vector<std::u16string_view> parts;
  size_t start = 0;
  for (;;) {
    const size_t next = text.find(u"&GUID=", start);
    parts.push_back(text.substr(start, next == std::u16string_view::npos ? std::u16string_view::npos : next - start));
    if (next == std::u16string_view::npos) return parts;
    start = next + 1;
  }
}
}  // namespace

std::u16string ConfigHeader(const uefi::Guid& guid, std::u16string_view name, const uefi::DevicePathNode* path) {
  std::u16string out = u"GUID=";
  AppendHexBytes(out, reinterpret_cast<const uint8_t*>(&guid), sizeof guid);
  out += u"&NAME=";
  for (char16_t c : name) {
    for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(c >> shift) & 0xF]);
  }
  out += u"&PATH=";
  AppendHexBytes(out, reinterpret_cast<const uint8_t*>(path), DevicePathSize(path));
  return out;
}

HiiConfigRoutingService::HiiConfigRoutingService(Firmware& firmware) : firmware_(firmware) {
  port_.protocol = {CrExtract, CrExport, CrRoute, CrBlockToConfig, CrConfigToBlock, CrGetAltConfig};
  port_.owner = this;
}

char16_t* HiiConfigRoutingService::PoolCopy(std::u16string_view text) {
  auto* out = static_cast<char16_t*>(firmware_.pool().AllocateForCaller((text.size() + 1) * sizeof(char16_t)));
  if (out == nullptr) return nullptr;
  if (!text.empty()) std::memcpy(out, text.data(), text.size() * sizeof(char16_t));
  out[text.size()] = 0;
  return out;
}

// The Config Access on the handle whose device path is the PATH of the configuration.
const uefi::HiiConfigAccess* HiiConfigRoutingService::Target(std::u16string_view config) {
  const size_t path_at = config.find(u"&PATH=");
  if (path_at == std::u16string_view::npos) return nullptr;
  std::u16string_view digits = config.substr(path_at + 6);
  digits = digits.substr(0, digits.find(u'&'));
  if (digits.size() % 2 != 0) return nullptr;
  std::vector<uint8_t> path;
  for (size_t i = 0; i < digits.size(); i += 2) {
    const int high = HexValue(digits[i]);
    const int low = HexValue(digits[i + 1]);
    if (high < 0 || low < 0) return nullptr;
    path.push_back(static_cast<uint8_t>(high << 4 | low));
  }
  Handles& handles = firmware_.handles();
  for (uefi::Handle handle : handles.WithProtocol(uefi::HiiConfigAccess::kGuid)) {
    const auto* own = static_cast<const uefi::DevicePathNode*>(handles.Find(handle, uefi::DevicePathNode::kGuid));
    const size_t size = DevicePathSize(own);
    if (size != 0 && size == path.size() && std::memcmp(own, path.data(), size) == 0) {
      return static_cast<const uefi::HiiConfigAccess*>(handles.Find(handle, uefi::HiiConfigAccess::kGuid));
    }
  }
  return nullptr;
}

uefi::EfiStatus HiiConfigRoutingService::ExtractConfig(const char16_t* request, char16_t** progress,
                                                       char16_t** results) {
  if (progress == nullptr || results == nullptr) return kInvalidParameter.raw();
  *results = nullptr;
  if (request == nullptr) {
    *progress = nullptr;
    return ExportConfig(results);
  }
  *progress = const_cast<char16_t*>(request);
  const std::u16string_view whole = base::Ucs2Of(request);
  if (!whole.starts_with(u"GUID=")) return kInvalidParameter.raw();
  std::u16string answer;
  for (std::u16string_view config : SplitConfigs(whole)) {
    char16_t* start = const_cast<char16_t*>(config.data());
    *progress = start;
    const uefi::HiiConfigAccess* access = Target(config);
    if (access == nullptr) return base::kNotFound.raw();
    const std::u16string one(config);
    char16_t* inner_progress = nullptr;
    char16_t* inner_results = nullptr;
    const uefi::EfiStatus status = access->ExtractConfig(access, one.c_str(), &inner_progress, &inner_results);
    if (status != 0) {
      if (inner_progress != nullptr && inner_progress >= one.c_str() && inner_progress <= one.c_str() + one.size()) {
        *progress = start + (inner_progress - one.c_str());
      }
      if (inner_results != nullptr) firmware_.pool().FreePool(inner_results);
      return status;
    }
    if (!answer.empty()) answer.push_back(u'&');
    if (inner_results != nullptr) {
      answer += base::Ucs2Of(inner_results);
      firmware_.pool().FreePool(inner_results);
    }
  }
  *results = PoolCopy(answer);
  if (*results == nullptr) return base::kOutOfResources.raw();
  *progress = const_cast<char16_t*>(request) + whole.size();
  return 0;
}

uefi::EfiStatus HiiConfigRoutingService::ExportConfig(char16_t** results) {
  if (results == nullptr) return kInvalidParameter.raw();
  *results = nullptr;
  std::u16string answer;
  Handles& handles = firmware_.handles();
  for (uefi::Handle handle : handles.WithProtocol(uefi::HiiConfigAccess::kGuid)) {
    const auto* access = static_cast<const uefi::HiiConfigAccess*>(handles.Find(handle, uefi::HiiConfigAccess::kGuid));
    char16_t* progress = nullptr;
    char16_t* one = nullptr;
    if (access->ExtractConfig(access, nullptr, &progress, &one) != 0 || one == nullptr) continue;
    if (!answer.empty()) answer.push_back(u'&');
    answer += base::Ucs2Of(one);
    firmware_.pool().FreePool(one);
  }
  if (answer.empty()) return base::kNotFound.raw();
  *results = PoolCopy(answer);
  return *results == nullptr ? base::kOutOfResources.raw() : 0;
}

uefi::EfiStatus HiiConfigRoutingService::RouteConfig(const char16_t* configuration, char16_t** progress) {
  if (configuration == nullptr || progress == nullptr) return kInvalidParameter.raw();
  *progress = const_cast<char16_t*>(configuration);
  const std::u16string_view whole = base::Ucs2Of(configuration);
  if (!whole.starts_with(u"GUID=")) return kInvalidParameter.raw();
  for (std::u16string_view config : SplitConfigs(whole)) {
    char16_t* start = const_cast<char16_t*>(config.data());
    *progress = start;
    const uefi::HiiConfigAccess* access = Target(config);
    if (access == nullptr) return base::kNotFound.raw();
    const std::u16string one(config);
    char16_t* inner_progress = nullptr;
    const uefi::EfiStatus status = access->RouteConfig(access, one.c_str(), &inner_progress);
    if (status != 0) {
      if (inner_progress != nullptr && inner_progress >= one.c_str() && inner_progress <= one.c_str() + one.size()) {
        *progress = start + (inner_progress - one.c_str());
      }
      return status;
    }
  }
  *progress = const_cast<char16_t*>(configuration) + whole.size();
  return 0;
}

uefi::EfiStatus HiiConfigRoutingService::BlockToConfig(const char16_t* request, const uint8_t* block,
                                                       uint64_t block_size, char16_t** config, char16_t** progress) {
  if (progress == nullptr) return kInvalidParameter.raw();
  if (request == nullptr || block == nullptr || config == nullptr) {
    *progress = const_cast<char16_t*>(request);
    return kInvalidParameter.raw();
  }
  *config = nullptr;
  ConfigReader in(request);
  *progress = in.here();
  if (!SkipHeader(in)) return kInvalidParameter.raw();
  std::u16string out(base::Ucs2Of(request).substr(0, in.at()));
  while (!in.done()) {
    *progress = in.here();
    uint64_t offset = 0, width = 0;
    const size_t element = in.at();
    if (!in.Take(u"&OFFSET=") || !ParseNumber(in.Digits(), &offset)) return kInvalidParameter.raw();
    if (!in.Take(u"&WIDTH=") || !ParseNumber(in.Digits(), &width)) return kInvalidParameter.raw();
    if (!in.done() && !in.Peek(u"&")) return kInvalidParameter.raw();
    if (width == 0 || offset > block_size || width > block_size - offset) return base::kDeviceError.raw();
    out += base::Ucs2Of(request).substr(element, in.at() - element);
    out += u"&VALUE=";
    for (uint64_t i = width; i-- > 0;) {
      const uint8_t byte = block[offset + i];
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0xF]);
    }
  }
  *config = PoolCopy(out);
  if (*config == nullptr) return base::kOutOfResources.raw();
  *progress = in.here();
  return 0;
}

uefi::EfiStatus HiiConfigRoutingService::ConfigToBlock(const char16_t* response, uint8_t* block, uint64_t* block_size,
                                                       char16_t** progress) {
  if (progress == nullptr) return kInvalidParameter.raw();
  *progress = const_cast<char16_t*>(response);
  if (response == nullptr || block_size == nullptr) return kInvalidParameter.raw();
  ConfigReader in(response);
  if (in.Peek(u"GUID=") && !SkipHeader(in)) return kInvalidParameter.raw();

  struct Piece {
    uint64_t offset;
    uint64_t width;
    std::u16string_view digits;
  };
  std::vector<Piece> pieces;
  uint64_t needed = 0;
  while (!in.done() && !in.Peek(u"&GUID=") && !in.Peek(u"&ALTCFG=")) {
    *progress = in.here();
    Piece piece{};
    in.Take(u"&");
    if (!in.Take(u"OFFSET=") || !ParseNumber(in.Digits(), &piece.offset)) return kInvalidParameter.raw();
    if (!in.Take(u"&WIDTH=") || !ParseNumber(in.Digits(), &piece.width)) return kInvalidParameter.raw();
    if (!in.Take(u"&VALUE=")) return kInvalidParameter.raw();
    piece.digits = in.Digits();
    if (!in.done() && !in.Peek(u"&")) return kInvalidParameter.raw();
    if (piece.width == 0 || piece.digits.empty() || piece.digits.size() > 2 * piece.width ||
        piece.offset > UINT32_MAX || piece.width > UINT32_MAX) {
      return kInvalidParameter.raw();
    }
    needed = std::max(needed, piece.offset + piece.width);
    pieces.push_back(piece);
  }
  if (block == nullptr || *block_size < needed) {
    *block_size = needed;
    return base::kBufferTooSmall.raw();
  }
  for (const Piece& piece : pieces) {
    std::memset(block + piece.offset, 0, piece.width);
    // The digits are a number: the last two are byte 0, and missing high digits are zero.
    for (size_t i = 0; i < piece.digits.size(); ++i) {
      const size_t from_end = piece.digits.size() - 1 - i;
      const auto nibble = static_cast<uint8_t>(HexValue(piece.digits[i]));
      block[piece.offset + from_end / 2] |= static_cast<uint8_t>(from_end % 2 ? nibble << 4 : nibble);
    }
  }
  *progress = in.here();
  return 0;
}

}  // namespace fake
