#include "net/update_index.h"

#include <cstring>

namespace net {
namespace {

constexpr std::string_view kVersionTag = "<version>";
constexpr std::string_view kDateTag = "<release-date>";
constexpr std::string_view kPathTag = "<path>";

// The value after a tag: the rest of its line, blanks skipped, without the CR of a CR LF.
std::string_view ValueAfter(std::string_view text, size_t tag_at, size_t tag_size) {
  std::string_view rest = text.substr(tag_at + tag_size);
  const size_t line_end = rest.find('\n');
  if (line_end != std::string_view::npos) rest = rest.substr(0, line_end);
  if (!rest.empty() && rest.back() == '\r') rest.remove_suffix(1);
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  return rest;
}

// Decimal digits at the start of text; at least one, and the value must fit limit.
base::Result<uint64_t> LeadingNumber(std::string_view& text, uint64_t limit) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return base::kProtocolError;
  uint64_t value = 0;
  while (!text.empty() && text.front() >= '0' && text.front() <= '9') {
    const uint64_t digit = static_cast<uint64_t>(text.front() - '0');
    if (value > (limit - digit) / 10) return base::kProtocolError;
    value = value * 10 + digit;
    text.remove_prefix(1);
  }
  return value;
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

base::Result<void> ParseDate(std::string_view value, Release& release) {
  const uint64_t day = TRY(LeadingNumber(value, 255));
  if (value.empty() || value.front() != '/') return base::kProtocolError;
  value.remove_prefix(1);
  const uint64_t month = TRY(LeadingNumber(value, 255));
  if (value.empty() || value.front() != '/') return base::kProtocolError;
  value.remove_prefix(1);
  const uint64_t year = TRY(LeadingNumber(value, 65535));
  if (!TrimBlanks(value).empty()) return base::kProtocolError;
  release.day = static_cast<uint8_t>(day);
  release.month = static_cast<uint8_t>(month);
  release.year = static_cast<uint16_t>(year);
  return {};
}

base::Result<void> ParsePath(std::string_view value, Release& release) {
  value = TrimBlanks(value);
  if (value.size() > kMaxIndexPath) return base::kProtocolError;
  for (char c : value) {
    if (c <= ' ' || c > '~') return base::kProtocolError;
  }
  const size_t split = value.find_last_of("/\\");
  if (split == std::string_view::npos || split + 1 == value.size()) return base::kProtocolError;
  const std::string_view folder = value.substr(0, split);
  const std::string_view name = value.substr(split + 1);
  std::memcpy(release.folder_chars.data(), folder.data(), folder.size());
  std::memcpy(release.name_chars.data(), name.data(), name.size());
  release.folder_length = static_cast<uint8_t>(folder.size());
  release.name_length = static_cast<uint8_t>(name.size());
  return {};
}

}  // namespace

const Release& UpdateIndex::newest() const {
  size_t best = 0;
  for (size_t i = 1; i < count; ++i) {
    if (releases[i].version > releases[best].version) best = i;
  }
  return releases[best];
}

base::Result<UpdateIndex> ParseUpdateIndex(base::Bytes bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  UpdateIndex index;
  size_t from = 0;
  while (index.count < kMaxReleases) {
    const size_t version_at = text.find(kVersionTag, from);
    if (version_at == std::string_view::npos) break;
    const size_t date_at = text.find(kDateTag, version_at);
    if (date_at == std::string_view::npos) break;
    const size_t path_at = text.find(kPathTag, date_at);
    if (path_at == std::string_view::npos) break;

    Release& release = index.releases[index.count];
    std::string_view version = ValueAfter(text, version_at, kVersionTag.size());
    release.version = TRY(LeadingNumber(version, UINT64_MAX));
    TRY(ParseDate(ValueAfter(text, date_at, kDateTag.size()), release));
    TRY(ParsePath(ValueAfter(text, path_at, kPathTag.size()), release));
    ++index.count;
    from = path_at + kPathTag.size();
  }
  if (index.count == 0) return base::kNotFound;
  return index;
}

base::Result<size_t> DownloadPath(const Release& release, std::array<char, kMaxIndexPath + 1>& out) {
  const size_t length = release.folder().size() + 1 + release.name().size();
  if (length > kMaxIndexPath) return base::kInvalidParameter;
  size_t at = 0;
  for (char c : release.folder()) out[at++] = c == '\\' ? '/' : c;
  out[at++] = '/';
  for (char c : release.name()) out[at++] = c;
  out[at] = 0;
  return at;
}

}  // namespace net
