#include "gui/graphics/canvas.h"

#include <gtest/gtest.h>

#include "gui/graphics/font.h"
#include "tests/unit/gui/screenshot.h"

namespace gui {
namespace {

Bitmap Make(int32_t w, int32_t h, Pixel fill = 0) {
  Bitmap b = Bitmap::Create(w, h).ReleaseValue();
  b.Fill(fill);
  return b;
}

base::Bytes AsBytes(const std::string& s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

TEST(Bitmap, RefusesSizesOutsideTheLimits) {
  EXPECT_FALSE(Bitmap::Create(0, 10));
  EXPECT_FALSE(Bitmap::Create(10, -1));
  EXPECT_FALSE(Bitmap::Create(Bitmap::kMaxDimension + 1, 1));
  EXPECT_TRUE(Bitmap::Create(Bitmap::kMaxDimension, 1));
}

TEST(Canvas, UnscaledBitmapCopiesOpaqueSkipsClearAndBlendsTheRest) {
  Bitmap dst = Make(4, 1, 0xFF0000FF);
  Bitmap src = Make(4, 1);
  src.at(0, 0) = 0xFFFF0000;               // opaque red
  src.at(1, 0) = 0;                        // clear
  src.at(2, 0) = Premultiply(0x8000FF00);  // half green
  src.at(3, 0) = 0x00000000;
  Canvas canvas(dst);
  canvas.DrawBitmap(src, 0, 0);
  EXPECT_EQ(dst.at(0, 0), 0xFFFF0000u);
  EXPECT_EQ(dst.at(1, 0), 0xFF0000FFu);
  EXPECT_EQ(dst.at(2, 0), BlendOver(0xFF0000FF, Premultiply(0x8000FF00)));
  EXPECT_EQ(dst.at(3, 0), 0xFF0000FFu);
}

TEST(Canvas, TranslucentPaintScalesTheBitmap) {
  Bitmap dst = Make(1, 1, 0xFF000000);
  Bitmap src = Make(1, 1, 0xFFFFFFFF);
  Canvas canvas(dst);
  Paint paint;
  paint.alpha = 128;
  canvas.DrawBitmap(src, 0, 0, &paint);
  EXPECT_EQ(dst.at(0, 0), BlendOver(0xFF000000, ScalePixel(0xFFFFFFFF, 128)));
}

TEST(Canvas, ClipLimitsDrawingAndRestoreLiftsIt) {
  Bitmap dst = Make(10, 10);
  Canvas canvas(dst);
  Paint red;
  red.color = 0xFFFF0000;
  canvas.Save();
  canvas.Translate(2, 2);
  canvas.ClipRect({0, 0, 3, 3});
  canvas.DrawRect({-10, -10, 20, 20}, red);
  canvas.Restore();
  EXPECT_EQ(dst.at(1, 1), 0u);
  EXPECT_EQ(dst.at(2, 2), 0xFFFF0000u);
  EXPECT_EQ(dst.at(4, 4), 0xFFFF0000u);
  EXPECT_EQ(dst.at(5, 5), 0u);
  canvas.DrawRect({9, 9, 10, 10}, red);
  EXPECT_EQ(dst.at(9, 9), 0xFFFF0000u);
  canvas.Restore();  // unmatched: nothing happens
  EXPECT_EQ(canvas.save_count(), 0);
}

TEST(Canvas, PathClipKeepsDrawingInsideTheShape) {
  Bitmap dst = Make(40, 40);
  Canvas canvas(dst);
  Path circle;
  circle.AddCircle(20, 20, 10);
  canvas.ClipPath(circle);
  Paint white;
  white.color = 0xFFFFFFFF;
  canvas.DrawRect({0, 0, 40, 40}, white);
  EXPECT_EQ(dst.at(20, 20), 0xFFFFFFFFu);
  EXPECT_EQ(dst.at(2, 2), 0u);
  EXPECT_EQ(dst.at(20, 35), 0u);
}

TEST(Canvas, ColorMatrixChangesBitmapColours) {
  Bitmap dst = Make(1, 1);
  Bitmap src = Make(1, 1, 0xFF102030);
  ColorMatrix swap;  // red and blue exchanged
  swap.m = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0};
  Paint paint;
  paint.color_matrix = &swap;
  Canvas canvas(dst);
  canvas.DrawBitmap(src, 0, 0, &paint);
  EXPECT_EQ(dst.at(0, 0), 0xFF302010u);
}

TEST(Canvas, OuterBlurLeavesTheShapeItselfClear) {
  Bitmap dst = Make(60, 60);
  Canvas canvas(dst);
  Paint glow;
  glow.color = 0xFF00FFFF;
  glow.blur = BlurStyle::kOuter;
  glow.blur_radius = 6;
  canvas.DrawRect({20, 20, 40, 40}, glow);
  EXPECT_EQ(AlphaOf(dst.at(30, 30)), 0);
  EXPECT_GT(AlphaOf(dst.at(18, 30)), 0);
  EXPECT_EQ(dst.at(2, 2), 0u);
}

class CanvasText : public ::testing::Test {
 protected:
  void SetUp() override {
    latin_ = host_.AddFace(AsBytes(testing::ReadFile(testing::LatinFontPath()))).ValueOr(nullptr);
    cjk_ = host_.AddFallbackFace(AsBytes(testing::ReadFile(testing::CjkFontPath()))).ValueOr(nullptr);
    ASSERT_NE(latin_, nullptr);
    ASSERT_NE(cjk_, nullptr);
  }
  FontHost host_;
  Typeface* latin_ = nullptr;
  Typeface* cjk_ = nullptr;
};

TEST_F(CanvasText, MissingCharactersComeFromTheFallbackFace) {
  EXPECT_EQ(host_.FaceFor(u'A', nullptr), latin_);
  EXPECT_EQ(host_.FaceFor(u'中', nullptr), cjk_);
  Bitmap dst = Make(40, 30);
  Canvas canvas(dst);
  Paint paint;
  canvas.DrawText(u"中", 4, 22, {&host_, nullptr, 20}, paint);
  int inked = 0;
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x) inked += AlphaOf(dst.at(x, y)) > 128;
  EXPECT_GT(inked, 20);
}

TEST_F(CanvasText, RemovedFacesLeaveTheFallbackList) {
  ASSERT_EQ(host_.fallbacks().size(), 1u);
  host_.RemoveFace(cjk_);
  EXPECT_TRUE(host_.fallbacks().empty());
  EXPECT_EQ(host_.FaceFor(u'中', nullptr), latin_);
  host_.RemoveFace(latin_);
  EXPECT_EQ(host_.default_face(), nullptr);
  EXPECT_EQ(host_.FaceFor(u'A', nullptr), nullptr);
}

TEST_F(CanvasText, ADamagedFontIsRefusedAndTheOthersServe) {
  std::string damaged = testing::ReadFile(testing::LatinFontPath()).substr(0, 200);
  EXPECT_FALSE(host_.AddFallbackFace(AsBytes(damaged)));
  EXPECT_FALSE(host_.AddFallbackFace(AsBytes("not a font at all")));
  EXPECT_EQ(host_.fallbacks().size(), 1u);
  EXPECT_EQ(host_.FaceFor(u'A', nullptr), latin_);
}

TEST_F(CanvasText, GlyphsAreRasterisedOncePerSize) {
  Bitmap dst = Make(100, 30);
  Canvas canvas(dst);
  canvas.DrawText(u"aaa", 0, 20, {&host_, nullptr, 16}, Paint());
  EXPECT_EQ(host_.cached_glyphs(), 1u);
  canvas.DrawText(u"a", 0, 20, {&host_, nullptr, 17}, Paint());
  EXPECT_EQ(host_.cached_glyphs(), 2u);
}

// One picture of everything the canvas draws.
TEST_F(CanvasText, DrawsTheSampleScene) {
  Bitmap dst = Make(320, 200, 0xFF202830);
  Canvas canvas(dst);
  Paint fill;
  fill.color = 0xFF3A7BD5;
  canvas.DrawRoundRect({10, 10, 110, 60}, 8, 8, fill);
  Paint border;
  border.style = PaintStyle::kStroke;
  border.stroke_width = 2;
  border.color = 0xFFE0E0E0;
  canvas.DrawRoundRect({10, 10, 110, 60}, 8, 8, border);
  canvas.DrawRect({120, 10, 170, 60}, border);
  Paint line;
  line.color = 0xFFF2B700;
  line.stroke_width = 3;
  const Point curve[] = {{180, 60}, {200, 20}, {230, 45}, {260, 15}, {300, 55}};
  canvas.DrawPolyline(curve, 5, line);
  Paint glow;
  glow.color = 0xFF00E0FF;
  glow.blur = BlurStyle::kOuter;
  glow.blur_radius = 5;
  canvas.DrawRoundRect({20, 80, 100, 120}, 6, 6, glow);
  Paint translucent;
  translucent.color = 0x80FF4040;
  canvas.DrawOval({120, 75, 180, 125}, translucent);

  Bitmap checker = Make(8, 8);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) checker.at(x, y) = ((x + y) & 1) ? 0xFFFFFFFF : 0xFF000000;
  checker.set_opaque(true);
  canvas.DrawBitmapRect(checker, nullptr, {190, 70, 230, 110});
  canvas.Save();
  canvas.Rotate(30, 270, 90);
  Paint half;
  half.alpha = 160;
  canvas.DrawBitmapRect(checker, nullptr, {250, 70, 290, 110}, &half);
  canvas.Restore();

  Paint text;
  text.color = 0xFFFFFFFF;
  canvas.DrawText(u"Quor Setup \u0410\u0411\u0412 \u4E2D\u6587 \u65E5\u672C \uD55C\uAD6D", 10, 160,
                  {&host_, nullptr, 18}, text);
  Paint shadow;
  shadow.color = 0xFF000000;
  shadow.blur = BlurStyle::kNormal;
  shadow.blur_radius = 2;
  canvas.DrawText(u"Glow", 12, 192, {&host_, nullptr, 20}, shadow);
  canvas.DrawText(u"Glow", 10, 190, {&host_, nullptr, 20}, text);
  EXPECT_SCREENSHOT(dst, "canvas_scene");
}

}  // namespace
}  // namespace gui
