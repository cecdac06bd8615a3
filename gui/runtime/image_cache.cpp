#include "gui/runtime/image_cache.h"

#include <cstring>

namespace gui {

bool ImageCache::GuidLess::operator()(const uefi::Guid& a, const uefi::Guid& b) const {
  return std::memcmp(&a, &b, sizeof a) < 0;
}

ImageCache::ImageCache(const ImageDecoders& decoders, ImageSources& sources) : decoders_(decoders), sources_(sources) {
  if (auto data = sources_.ReadFile(kPlaceholderName)) placeholder_ = Decode(data.value());
}

Ref<Picture> ImageCache::Decode(base::Bytes data) const {
  auto bitmap = decoders_.Decode(data);
  if (!bitmap) return {};
  return MakeRef<Picture>(std::move(bitmap.value()));
}

Ref<Picture> ImageCache::GetByName(std::string_view name) {
  if (name.empty() || name.size() > kMaxName) return placeholder_;
  if (auto it = names_.find(name); it != names_.end()) return it->second;
  auto data = sources_.ReadFile(name);
  if (!data) return placeholder_;
  Ref<Picture> picture = Decode(data.value());
  if (!picture) return placeholder_;
  names_.emplace(std::string(name), picture);
  return picture;
}

Ref<Picture> ImageCache::GetById(const uefi::Guid& package, uint16_t id) {
  if (id == 0) {
    if (auto it = keys_.find(package); it != keys_.end()) return it->second;
    auto data = sources_.ReadFirmwareFile(package);
    if (!data) return placeholder_;
    Ref<Picture> picture = Decode(data.value());
    if (!picture) return placeholder_;
    keys_.emplace(package, picture);
    return picture;
  }
  if (auto it = ids_.find(id); it != ids_.end()) return it->second;
  auto data = sources_.ReadResource(package, id);
  if (!data || data->empty()) return placeholder_;
  Ref<Picture> picture = Decode(data.value());
  if (!picture) return placeholder_;
  ids_.emplace(id, picture);
  return picture;
}

Ref<Picture> ImageCache::PutPixels(base::Bytes pixels, int32_t width, int32_t height, const uefi::Guid& key) {
  if (pixels.empty() || width <= 0 || height <= 0) return placeholder_;
  if (pixels.size() / 4 / static_cast<size_t>(width) < static_cast<size_t>(height)) return placeholder_;
  auto made = Bitmap::Create(width, height);
  if (!made) return placeholder_;
  Bitmap bitmap = std::move(made.value());
  bool opaque = true;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
    Pixel* out = bitmap.row(y);
    for (int32_t x = 0; x < width; ++x) {
      Color c;
      std::memcpy(&c, row + static_cast<size_t>(x) * 4, 4);
      if (AlphaOf(c) != 255) opaque = false;
      out[x] = Premultiply(c);
    }
  }
  bitmap.set_opaque(opaque);
  Ref<Picture> picture = MakeRef<Picture>(std::move(bitmap));
  keys_[key] = picture;  // the old picture lives on while views hold it
  return picture;
}

}  // namespace gui
