#include "boards/qemu/profile_format.h"

#include <cstring>

namespace board {
namespace {

constexpr char kMagic[8] = {'Q', 'U', 'O', 'R', 'P', 'R', 'O', 'F'};
constexpr uint16_t kFormatVersion = 1;
constexpr size_t kCrcSize = 4;

struct Header {
  uint16_t control_version = 0;
  std::string_view platform;
  uint32_t cpu_family = 0;
  std::vector<ProfileVariable> variables;
};

base::Result<std::u16string> Name(base::ByteReader& in) {
  const uint8_t length = TRY(in.Le8());
  if (length == 0 || length > kProfileMostName) return base::kCompromisedData;
  std::u16string name;
  for (uint8_t i = 0; i < length; ++i) name += static_cast<char16_t>(TRY(in.Le16()));
  return name;
}

base::Result<Header> ReadBody(base::Bytes body) {
  base::ByteReader in(body);
  const base::Bytes magic = TRY(in.Take(sizeof kMagic));
  if (std::memcmp(magic.data(), kMagic, sizeof kMagic) != 0) return base::kCompromisedData;
  if (TRY(in.Le16()) != kFormatVersion) return base::kCompromisedData;
  Header h;
  h.control_version = TRY(in.Le16());
  const base::Bytes platform = TRY(in.Take(kProfilePlatformSize));
  size_t used = 0;
  while (used < platform.size() && platform[used] != 0) ++used;
  h.platform = std::string_view(reinterpret_cast<const char*>(platform.data()), used);
  h.cpu_family = TRY(in.Le32());
  const uint16_t count = TRY(in.Le16());
  for (uint16_t i = 0; i < count; ++i) {
    ProfileVariable v;
    std::memcpy(&v.guid, TRY(in.Take(sizeof v.guid)).data(), sizeof v.guid);
    v.name = TRY(Name(in));
    const uint32_t size = TRY(in.Le32());
    v.data = TRY(in.Take(size));
    h.variables.push_back(std::move(v));
  }
  if (!in.empty()) return base::kCompromisedData;
  return h;
}

}  // namespace

uint32_t ProfileCrc32(base::Bytes bytes) {
  uint32_t crc = 0xFFFFFFFF;
  for (const uint8_t b : bytes) {
    crc ^= b;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
  }
  return ~crc;
}

ProfileContents ParseProfile(base::Bytes file, const ProfileIdentity& identity) {
  ProfileContents out;
  if (file.size() < kCrcSize) return out;
  const base::Bytes body = file.first(file.size() - kCrcSize);
  uint32_t stored = 0;
  std::memcpy(&stored, file.data() + body.size(), sizeof stored);
  if (stored != ProfileCrc32(body)) return out;
  base::Result<Header> header = ReadBody(body);
  if (!header) return out;
  if (header->platform != identity.platform) {
    out.verdict = ProfileVerdict::kOtherPlatform;
  } else if (header->cpu_family != identity.cpu_family) {
    out.verdict = ProfileVerdict::kOtherCpuFamily;
  } else if (header->control_version != identity.control_version) {
    out.verdict = ProfileVerdict::kOtherControlVersion;
  } else {
    out.verdict = ProfileVerdict::kAccepted;
    out.variables = std::move(header->variables);
  }
  return out;
}

base::Result<base::Buffer> BuildProfile(const ProfileIdentity& identity, std::span<const ProfileVariable> variables) {
  if (identity.platform.size() > kProfilePlatformSize || variables.size() > 0xFFFF) return base::kInvalidParameter;
  size_t size = sizeof kMagic + 2 + 2 + kProfilePlatformSize + 4 + 2 + kCrcSize;
  for (const ProfileVariable& v : variables) {
    if (v.name.empty() || v.name.size() > kProfileMostName || v.data.size() > 0xFFFFFFFF) {
      return base::kInvalidParameter;
    }
    size += sizeof v.guid + 1 + v.name.size() * 2 + 4 + v.data.size();
  }
  base::Buffer file = TRY(base::Buffer::Allocate(size));
  base::ByteWriter out(file.span());
  TRY(out.Put(base::AsBytes(kMagic, sizeof kMagic)));
  TRY(out.Le16(kFormatVersion));
  TRY(out.Le16(identity.control_version));
  TRY(out.Put(base::AsBytes(identity.platform.data(), identity.platform.size())));
  TRY(out.Fill(0, kProfilePlatformSize - identity.platform.size()));
  TRY(out.Le32(identity.cpu_family));
  TRY(out.Le16(static_cast<uint16_t>(variables.size())));
  for (const ProfileVariable& v : variables) {
    TRY(out.Put(base::BytesOf(v.guid)));
    TRY(out.Le8(static_cast<uint8_t>(v.name.size())));
    for (const char16_t c : v.name) TRY(out.Le16(static_cast<uint16_t>(c)));
    TRY(out.Le32(static_cast<uint32_t>(v.data.size())));
    TRY(out.Put(v.data));
  }
  TRY(out.Le32(ProfileCrc32(base::Bytes(file.data(), size - kCrcSize))));
  return file;
}

}  // namespace board
