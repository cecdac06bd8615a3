#include "boards/qemu/mouse_keypad.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "boards/qemu/debug_log.h"
#include "protocols/pointer_device.h"
#include "uefi/firmware.h"

namespace board {
namespace {

constexpr int32_t kPadding = 6;
constexpr int32_t kStrip = 10;  // the accent strip along the top
constexpr int32_t kKeyWidth = 40;
constexpr int32_t kKeyHeight = 34;
constexpr int32_t kGap = 4;

constexpr uint32_t kWindowColor = 0xFF2B323C;
constexpr uint32_t kStripColor = 0xFF3A7BD5;
constexpr uint32_t kKeyColor = 0xFF3D4756;
constexpr uint32_t kKeyDisabledColor = 0xFF262C34;
constexpr uint32_t kKeyPressedColor = 0xFF3A7BD5;
constexpr uint32_t kGlyphColor = 0xFFF0F4F8;
constexpr uint32_t kGlyphDisabledColor = 0xFF59636F;

constexpr char16_t kBackspace = 0x0008;
constexpr char16_t kEnter = 0x000D;

// 5 x 7 glyphs, a row a byte, the leftmost pixel in bit 4.
struct Glyph {
  char16_t c;
  uint8_t rows[7];
};
constexpr Glyph kGlyphs[] = {
    {u'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {u'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {u'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {u'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {u'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {u'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {u'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {u'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {u'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {u'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {u'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {u'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {u'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {u'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
    {u'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {u'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {u'<', {0x02, 0x04, 0x08, 0x10, 0x08, 0x04, 0x02}}, {u'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {u'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},
};

const Glyph* GlyphOf(char16_t c) {
  for (const Glyph& g : kGlyphs) {
    if (g.c == c) return &g;
  }
  return nullptr;
}

constexpr int32_t Column(int c) { return kPadding + c * (kKeyWidth + kGap); }
constexpr int32_t Row(int r) { return kStrip + kPadding + r * (kKeyHeight + kGap); }

// Rows of the keypad: 7 8 9 A / 4 5 6 B / 1 2 3 C / 0 D E F / backspace, enter across three columns.
constexpr std::array<Keypad::Key, Keypad::kKeys> MakeKeys() {
  constexpr char16_t kGrid[4][4] = {
      {u'7', u'8', u'9', u'A'}, {u'4', u'5', u'6', u'B'}, {u'1', u'2', u'3', u'C'}, {u'0', u'D', u'E', u'F'}};
  std::array<Keypad::Key, Keypad::kKeys> keys = {};
  int i = 0;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) keys[i++] = {Column(c), Row(r), kKeyWidth, kKeyHeight, kGrid[r][c]};
  }
  keys[i++] = {Column(0), Row(4), kKeyWidth, kKeyHeight, kBackspace};
  keys[i++] = {Column(1), Row(4), 3 * kKeyWidth + 2 * kGap, kKeyHeight, kEnter};
  return keys;
}
constexpr std::array<Keypad::Key, Keypad::kKeys> kLayout = MakeKeys();
static_assert(Column(4) - kGap + kPadding == Keypad::kWidth);
static_assert(Row(5) - kGap + kPadding == Keypad::kHeight);

bool IsDecimal(char16_t c) { return c >= u'0' && c <= u'9'; }

void Fill(std::span<uint32_t> pixels, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t color) {
  for (int32_t row = y; row < y + height; ++row) {
    for (int32_t col = x; col < x + width; ++col)
      pixels[static_cast<size_t>(row) * Keypad::kWidth + static_cast<size_t>(col)] = color;
  }
}

// A glyph at twice its size, centred in the rectangle.
void DrawGlyph(std::span<uint32_t> pixels, const Glyph& glyph, int32_t x, int32_t y, uint32_t color) {
  for (int32_t row = 0; row < 7; ++row) {
    for (int32_t col = 0; col < 5; ++col) {
      if (glyph.rows[row] & (0x10 >> col)) Fill(pixels, x + 2 * col, y + 2 * row, 2, 2, color);
    }
  }
}

void DrawLabel(std::span<uint32_t> pixels, const Keypad::Key& key, uint32_t color) {
  const char16_t* label = key.typed == kBackspace ? u"<" : key.typed == kEnter ? u"OK" : nullptr;
  const char16_t single[2] = {key.typed, 0};
  if (label == nullptr) label = single;
  const int32_t length = static_cast<int32_t>(std::char_traits<char16_t>::length(label));
  const int32_t text_width = length * 10 + (length - 1) * 2;
  int32_t x = key.x + (key.width - text_width) / 2;
  const int32_t y = key.y + (key.height - 14) / 2;
  for (const char16_t* c = label; *c != 0; ++c, x += 12) {
    if (const Glyph* g = GlyphOf(*c)) DrawGlyph(pixels, *g, x, y, color);
  }
}

}  // namespace

const Keypad::Key& Keypad::key(int index) { return kLayout[static_cast<size_t>(index)]; }

int Keypad::KeyAt(int32_t x, int32_t y) {
  for (int i = 0; i < kKeys; ++i) {
    const Key& k = kLayout[static_cast<size_t>(i)];
    if (x >= k.x && x < k.x + k.width && y >= k.y && y < k.y + k.height) return i;
  }
  return -1;
}

bool Keypad::Enabled(int index, uint32_t mode) {
  if (index < 0 || index >= kKeys) return false;
  if (mode == protocols::mouse_input::kHexOrText) return true;
  if (mode == protocols::mouse_input::kDecimal) {
    const char16_t c = kLayout[static_cast<size_t>(index)].typed;
    return IsDecimal(c) || c == kBackspace || c == kEnter;
  }
  return false;
}

void Keypad::Render(std::span<uint32_t> pixels, uint32_t mode, int pressed) {
  if (pixels.size() < size_t{kWidth} * size_t{kHeight}) return;
  Fill(pixels, 0, 0, kWidth, kHeight, kWindowColor);
  Fill(pixels, 0, 0, kWidth, kStrip / 2, kStripColor);
  for (int i = 0; i < kKeys; ++i) {
    const Key& k = kLayout[static_cast<size_t>(i)];
    const bool enabled = Enabled(i, mode);
    Fill(pixels, k.x, k.y, k.width, k.height,
         !enabled       ? kKeyDisabledColor
         : i == pressed ? kKeyPressedColor
                        : kKeyColor);
    DrawLabel(pixels, k, enabled ? kGlyphColor : kGlyphDisabledColor);
  }
}

char16_t Keypad::Track(bool inside, int32_t x, int32_t y, bool left, uint32_t mode) {
  const int under = inside ? KeyAt(x, y) : -1;
  if (left) {
    // A press starts on an enabled key; moving off the key while held lets it go without typing.
    if (pressed_ == -1 && Enabled(under, mode)) pressed_ = under;
    if (pressed_ >= 0 && under != pressed_) pressed_ = kCancelled;
    return 0;
  }
  const int released = pressed_;
  pressed_ = -1;
  return released >= 0 && released == under ? kLayout[static_cast<size_t>(released)].typed : 0;
}

namespace {

struct Device {
  protocols::MouseDriver protocol;
  uefi::Handle handle;
  void (*type)(char16_t c);
  protocols::PointerDevice* pointer;
  uefi::GraphicsOutput* gop;
  int32_t x, y;
  uint32_t mode;
  Keypad keypad;
  int drawn_pressed;
  uint32_t pixels[Keypad::kWidth * Keypad::kHeight];
};

Device device = {};

Device& Of(protocols::MouseDriver* self) { return *reinterpret_cast<Device*>(self); }

void Draw(Device& d) {
  const int pressed = d.keypad.pressed() >= 0 ? d.keypad.pressed() : -1;
  Keypad::Render(d.pixels, d.mode, pressed);
  d.drawn_pressed = pressed;
  if (d.gop == nullptr || d.protocol.Active == 0) return;
  d.gop->Blt(d.gop, reinterpret_cast<uefi::BltPixel*>(d.pixels), uefi::BltOperation::kBufferToVideo, 0, 0,
             static_cast<uint64_t>(d.x), static_cast<uint64_t>(d.y), Keypad::kWidth, Keypad::kHeight, 0);
}

uefi::EfiStatus EFIAPI Start(protocols::MouseDriver* self) {
  Keypad::Render(Of(self).pixels, Of(self).mode, -1);
  return 0;
}

uefi::EfiStatus EFIAPI Show(protocols::MouseDriver* self) {
  Device& d = Of(self);
  d.protocol.Active = 1;
  d.keypad = Keypad();
  Draw(d);
  LogLine("board").Text("keypad shown");
  return 0;
}

uefi::EfiStatus EFIAPI Hide(protocols::MouseDriver* self) {
  Device& d = Of(self);
  if (d.protocol.Active == 0) return 0;
  d.protocol.Active = 0;
  d.keypad = Keypad();
  if (d.gop != nullptr) {
    d.gop->Blt(d.gop, nullptr, uefi::BltOperation::kBufferToVideo, 0, 0, static_cast<uint64_t>(d.x),
               static_cast<uint64_t>(d.y), Keypad::kWidth, Keypad::kHeight, 0);
  }
  LogLine("board").Text("keypad hidden");
  return 0;
}

// Input mode 0 leaves the window as it is and only stops it taking keys.
uefi::EfiStatus EFIAPI SetInputMode(protocols::MouseDriver* self, uint32_t mode) {
  Device& d = Of(self);
  if (mode != protocols::mouse_input::kNone && mode != protocols::mouse_input::kDecimal &&
      mode != protocols::mouse_input::kHexOrText) {
    return base::kInvalidParameter.raw();
  }
  d.mode = mode;
  Draw(d);
  return 0;
}

uefi::EfiStatus EFIAPI GetSize(protocols::MouseDriver* self, uint32_t* width, uint32_t* height) {
  if (width == nullptr || height == nullptr) return base::kInvalidParameter.raw();
  *width = Keypad::kWidth;
  *height = Keypad::kHeight;
  return 0;
}

uefi::EfiStatus EFIAPI SetPosition(protocols::MouseDriver* self, uint32_t reserved, uint32_t y, uint32_t x) {
  if (x > 0x10000 || y > 0x10000) return base::kInvalidParameter.raw();
  Of(self).x = static_cast<int32_t>(x);
  Of(self).y = static_cast<int32_t>(y);
  Draw(Of(self));
  return 0;
}

uefi::EfiStatus EFIAPI GetPosition(protocols::MouseDriver* self, uint32_t reserved, uint32_t* y, uint32_t* x) {
  if (x == nullptr || y == nullptr) return base::kInvalidParameter.raw();
  *x = static_cast<uint32_t>(Of(self).x);
  *y = static_cast<uint32_t>(Of(self).y);
  return 0;
}

uefi::EfiStatus EFIAPI SetPointer(protocols::MouseDriver* self, protocols::PointerDevice* pointer) {
  Of(self).pointer = pointer;
  return 0;
}

uefi::EfiStatus EFIAPI Stop(protocols::MouseDriver* self) {
  Device& d = Of(self);
  d.protocol.Active = 0;
  d.pointer = nullptr;
  d.keypad = Keypad();
  return 0;
}

uefi::EfiStatus EFIAPI SetGraphicsOutput(protocols::MouseDriver* self, uefi::GraphicsOutput* gop, uint32_t flag) {
  Of(self).gop = gop;
  return 0;
}

uefi::EfiStatus EFIAPI GetImage(protocols::MouseDriver* self, uefi::BltPixel** buffer) {
  if (buffer == nullptr || *buffer == nullptr) return base::kInvalidParameter.raw();
  std::memcpy(*buffer, Of(self).pixels, sizeof Of(self).pixels);
  return 0;
}

}  // namespace

void MouseKeypadDevice::Poll() {
  Device& d = device;
  if (d.handle == nullptr || d.protocol.Active == 0) return;
  int32_t x = 0, y = 0, z = 0;
  uint32_t code = 0;
  // The interface answers only while the pointer lies inside the window.
  const bool inside = d.pointer != nullptr && d.pointer->GetPosition(d.pointer, &x, &y, &z) == 0 &&
                      d.pointer->GetButton(d.pointer, &code) == 0;
  const bool left = inside && code == protocols::pointer_code::kLeft;
  const char16_t typed = d.keypad.Track(inside, x - d.x, y - d.y, left, d.mode);
  const int pressed = d.keypad.pressed() >= 0 ? d.keypad.pressed() : -1;
  if (pressed != d.drawn_pressed) Draw(d);
  if (typed != 0 && d.type != nullptr) {
    d.type(typed);
    LogLine("board").Text("keypad typed ").Hex(typed);
  }
}

base::Result<void> MouseKeypadDevice::Install(void (*type)(char16_t c), int32_t screen_width, int32_t screen_height) {
  device = {};
  device.type = type;
  device.mode = protocols::mouse_input::kHexOrText;
  device.x = std::max(0, screen_width - Keypad::kWidth - 24);
  device.y = std::max(0, screen_height - Keypad::kHeight - 24);
  device.drawn_pressed = -1;
  protocols::MouseDriver& p = device.protocol;
  p.Start = Start;
  p.Show = Show;
  p.Hide = Hide;
  p.SetInputMode = SetInputMode;
  p.GetSize = GetSize;
  p.SetPosition = SetPosition;
  p.GetPosition = GetPosition;
  p.SetPointer = SetPointer;
  p.Stop = Stop;
  p.SetGraphicsOutput = SetGraphicsOutput;
  p.GetImage = GetImage;
  uefi::Handle handle = nullptr;
  const uefi::EfiStatus status = uefi::Boot().InstallProtocolInterface(&handle, &protocols::MouseDriver::kGuid,
                                                                       uefi::InterfaceType::kNative, &device.protocol);
  if (status != 0) return uefi::ToStatus(status);
  device.handle = handle;
  return {};
}

void MouseKeypadDevice::Uninstall() {
  if (device.handle == nullptr) return;
  uefi::Boot().UninstallProtocolInterface(device.handle, &protocols::MouseDriver::kGuid, &device.protocol);
  device.handle = nullptr;
}

}  // namespace board
