// The one place where stored pictures become bitmaps: by file name, by firmware-volume file, by image id of the
// board's image resources, and from pixels that a caller hands in. Each picture is decoded once and kept; a
// picture replaced under the same key lives on for the views that still show it. A request that cannot be served
// gets the placeholder picture, which may itself be missing (null).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "base/buffer.h"
#include "gui/graphics/image_decoder.h"
#include "gui/runtime/picture.h"
#include "uefi/guid.h"

namespace gui {

// Where encoded pictures come from; the board build reads them through the firmware, tests from memory.
class ImageSources {
 public:
  virtual ~ImageSources() = default;
  virtual base::Result<base::Buffer> ReadFile(std::string_view name) = 0;
  // The raw section of a firmware-volume file.
  virtual base::Result<base::Buffer> ReadFirmwareFile(const uefi::Guid& file) = 0;
  // Bytes owned by the provider, valid until the next call.
  virtual base::Result<base::Bytes> ReadResource(const uefi::Guid& package, uint16_t id) = 0;
};

class ImageCache {
 public:
  static constexpr size_t kMaxName = 255;
  static constexpr const char* kPlaceholderName = "file://invalid.png";

  ImageCache(const ImageDecoders& decoders, ImageSources& sources);

  Ref<Picture> placeholder() const { return placeholder_; }
  Ref<Picture> GetByName(std::string_view name);
  // A non-zero id is looked up among the image resources (the first package asked for an id decides); id 0 names
  // a firmware-volume file by the GUID.
  Ref<Picture> GetById(const uefi::Guid& package, uint16_t id);
  // Caller pixels (0xAARRGGBB, rows of width x 4 bytes) under a key; fewer bytes than the size needs is refused.
  Ref<Picture> PutPixels(base::Bytes pixels, int32_t width, int32_t height, const uefi::Guid& key);

  size_t size() const { return names_.size() + ids_.size() + keys_.size(); }

 private:
  struct GuidLess {
    bool operator()(const uefi::Guid& a, const uefi::Guid& b) const;
  };
  Ref<Picture> Decode(base::Bytes data) const;

  const ImageDecoders& decoders_;
  ImageSources& sources_;
  Ref<Picture> placeholder_;
  std::map<std::string, Ref<Picture>, std::less<>> names_;
  std::map<uint32_t, Ref<Picture>> ids_;
  std::map<uefi::Guid, Ref<Picture>, GuidLess> keys_;
};

}  // namespace gui
