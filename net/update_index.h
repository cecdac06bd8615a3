// The update index: a small text file per board model on the update server that lists the firmware releases.
// Each release is three tagged lines, in this order:
//   <version> 1005
//   <release-date> 25/03/2019
//   <path> /pub/a/b/file.zip
// Anything between them is ignored. Values end at their line's end; a CR before the LF is not part of them.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "base/bytes.h"
#include "base/result.h"

namespace net {

inline constexpr size_t kMaxReleases = 20;
inline constexpr size_t kMaxIndexPath = 127;

struct Release {
  uint64_t version = 0;
  uint16_t year = 0;
  uint8_t month = 0;
  uint8_t day = 0;
  // The archive's folder on the server (no final separator) and its file name: printable ASCII without spaces.
  std::array<char, kMaxIndexPath + 1> folder_chars{};
  std::array<char, kMaxIndexPath + 1> name_chars{};
  uint8_t folder_length = 0;
  uint8_t name_length = 0;

  std::string_view folder() const { return {folder_chars.data(), folder_length}; }
  std::string_view name() const { return {name_chars.data(), name_length}; }
};

struct UpdateIndex {
  std::array<Release, kMaxReleases> releases{};
  size_t count = 0;

  // The release with the highest version, its folder and name with it; the first of equals.
  const Release& newest() const;
};

// Reads up to 20 releases. The parse ends quietly where a tag is missing, as it always has; an index without any
// release is kNotFound, and a malformed value (a number that does not fit, a date without its two '/', a path
// without a file name or with a space or control character) is kProtocolError.
base::Result<UpdateIndex> ParseUpdateIndex(base::Bytes text);

// folder + "/" + name with every '\' turned into '/': the path to ask the server for. kInvalidParameter when it
// would exceed the 127 characters of a request path.
base::Result<size_t> DownloadPath(const Release& release, std::array<char, kMaxIndexPath + 1>& out);

}  // namespace net
