// Screenshot comparison for the toolkit's tests: a rendering is compared with a reference PNG in references/.
// A missing or different reference fails the test, and the rendering is written next to the build as NAME.png
// for a person to look at (and, once looked at, to copy into references/).
#pragma once

#include <string>

#include "gui/graphics/bitmap.h"

namespace gui::testing {

// Empty when the bitmap matches the reference (every channel within tolerance); else what differs.
std::string CompareWithReference(const Bitmap& bitmap, const std::string& name, int tolerance = 2);

// Straight-alpha RGBA, 8 bits a channel: what the reference files hold, and the widget tests' pictures.
std::string EncodePng(const Bitmap& bitmap);

// The test fonts: Debian's Open Sans and WenQuanYi Micro Hei, found when the build was configured.
std::string ReadFile(const char* path);
const char* LatinFontPath();
const char* CjkFontPath();

}  // namespace gui::testing

#define EXPECT_SCREENSHOT(bitmap, name) EXPECT_EQ(::gui::testing::CompareWithReference((bitmap), (name)), "")
