// MouseDriverProtocol: a firmware mouse driver with an on-screen input window of its own (a keypad). While the GUI
// runs, the toolkit hosts it: the driver draws through a substitute Graphics Output whose Blt lands in a widget,
// and reads the pointer only while the pointer lies inside its window.
#pragma once

#include <cstddef>
#include <cstdint>

#include "uefi/graphics_output.h"
#include "uefi/guid.h"
#include "uefi/types.h"

namespace protocols {

struct PointerDevice;

// What the window offers for input.
namespace mouse_input {
inline constexpr uint32_t kNone = 0;
inline constexpr uint32_t kDecimal = 1;
inline constexpr uint32_t kHexOrText = 3;
}  // namespace mouse_input

struct MouseDriver {
  static constexpr uefi::Guid kGuid = uefi::MakeGuid("96FD60F3-0BC8-4A11-84F1-2EB1CB5BA5A3");
  using Reserved = void (*)();

  // After the pointer and the Graphics Output were handed over.
  uefi::EfiStatus(EFIAPI* Start)(MouseDriver* self);
  Reserved Reserved1;
  Reserved Reserved2;
  uefi::EfiStatus(EFIAPI* Show)(MouseDriver* self);
  // Hides the window; also ends the driver's own-cursor mode when the GUI is released.
  uefi::EfiStatus(EFIAPI* Hide)(MouseDriver* self);
  Reserved Reserved5;
  Reserved Reserved6;
  uefi::EfiStatus(EFIAPI* SetInputMode)(MouseDriver* self, uint32_t mode);
  uefi::EfiStatus(EFIAPI* GetSize)(MouseDriver* self, uint32_t* width, uint32_t* height);
  uefi::EfiStatus(EFIAPI* SetPosition)(MouseDriver* self, uint32_t reserved, uint32_t y, uint32_t x);
  uefi::EfiStatus(EFIAPI* GetPosition)(MouseDriver* self, uint32_t reserved, uint32_t* y, uint32_t* x);
  // The pointer interface the driver may read, or null: none.
  uefi::EfiStatus(EFIAPI* SetPointer)(MouseDriver* self, PointerDevice* pointer);
  uint8_t Active;  // non-zero while the window is shown
  uint8_t Padding[7];
  uefi::EfiStatus(EFIAPI* Stop)(MouseDriver* self);
  uefi::EfiStatus(EFIAPI* SetGraphicsOutput)(MouseDriver* self, uefi::GraphicsOutput* gop, uint32_t flag);
  Reserved Reserved15;
  // The window's pixels, width x height, row by row, written into the buffer.
  uefi::EfiStatus(EFIAPI* GetImage)(MouseDriver* self, uefi::BltPixel** buffer);
};
static_assert(offsetof(MouseDriver, SetInputMode) == 56);
static_assert(offsetof(MouseDriver, GetPosition) == 80);
static_assert(offsetof(MouseDriver, SetPointer) == 88);
static_assert(offsetof(MouseDriver, Active) == 96);
static_assert(offsetof(MouseDriver, Stop) == 104);
static_assert(offsetof(MouseDriver, GetImage) == 128);

}  // namespace protocols
