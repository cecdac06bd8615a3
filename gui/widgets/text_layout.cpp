/*
 * Turns a string with colour codes into coloured characters, cuts it into lines and draws them
 * with an optional caret. SetText strips the codes once, so later positions, the caret's included,
 * count units of the stripped text. Measuring and drawing take line lengths from the same
 * NextLine, and widths come from CharAdvances, so breaks and pen positions agree. SetText has to
 * run before either of them, while bounds, mode and placement are read afresh on each call. No
 * lines are stored: they are cut again each time.
 */
#include "gui/widgets/text_layout.h"

#include <algorithm>

namespace gui {
namespace {

constexpr char16_t kEscape = 27;
constexpr int kMaxSequenceBody = 8;

// Line feeds count as blank, but NUL does not; FindLineBreak treats it as a hard end instead.
bool IsBlank(char16_t c) { return c >= 1 && c <= 32; }

// Length of a colour sequence starting at i (0 when there is none) and its code (-1 when it names none).
size_t SequenceAt(std::u16string_view t, size_t i, int& code) {
  size_t body;
  if (t[i] == kEscape && i + 1 < t.size() && t[i + 1] == u'[') {
    body = i + 2;
  } else if (t.substr(i, 5) == u"\\x1b[") {
    body = i + 5;
  } else {
    return 0;
  }
  code = -1;
  int semicolons = 0, value = 0;
  // The distance may equal kMaxSequenceBody, so eight characters fit before the m. The cap also
  // keeps value far below the limit of an int.
  for (size_t k = body; k < t.size() && k - body <= static_cast<size_t>(kMaxSequenceBody); ++k) {
    const char16_t c = t[k];
    if (c == u'm') {
      return k + 1 - i;
    }
    if (c == u';') {
      // A number counts only once the second semicolon closes it: 0;33;40m gives 33, while 33m and
      // 0;33m leave code at -1.
      if (++semicolons == 2) code = value;
      value = 0;
    } else if (c >= u'0' && c <= u'9') {
      if (semicolons == 1) value = value * 10 + (c - u'0');
    } else {
      return 0;
    }
  }
  return 0;
}

}  // namespace

Color SequenceColor(int code) {
  static constexpr Color kColors[16] = {0xff000000, 0xffff0037, 0xff178918, 0xfffff100, 0xff5bebe5, 0xfff421cc,
                                        0xff08e0e0, 0xff9e9e9e, 0xff101010, 0xff1010ff, 0xff10ff10, 0xff10ffff,
                                        0xffff1010, 0xffff10f0, 0xffffff10, 0xffffffff};
  // Code 31 gives index 1, which is 0xffff0037; 0 and 46 fall back to index 0.
  return code >= 30 && code <= 45 ? kColors[code - 30] : kColors[0];
}

StyledText StripColorSequences(std::u16string_view text, Color initial) {
  StyledText out;
  out.text.reserve(text.size());
  out.colors.reserve(text.size());
  Color color = initial;
  for (size_t i = 0; i < text.size();) {
    int code = -1;
    // A malformed sequence has length 0, so its characters pass through as ordinary text. A
    // well-formed one without a colour number is removed and leaves the current colour as it was.
    if (const size_t n = SequenceAt(text, i, code); n != 0) {
      if (code >= 0) color = SequenceColor(code);
      i += n;
      continue;
    }
    out.text.push_back(text[i]);
    // Draw looks up colors by position in text, so both must grow together and stay equally long.
    out.colors.push_back(color);
    ++i;
  }
  return out;
}

std::vector<int64_t> CharAdvances(std::u16string_view text, const TextFont& font) {
  std::vector<int64_t> advances(text.size(), 0);
  if (font.host == nullptr) return advances;
  int32_t previous_rsb = 0;
  for (size_t i = 0; i < text.size();) {
    const size_t at = i;
    char32_t c = NextCodePoint(text, i);
    if (c == u'\t' || c == u'\r' || c == u'\n') c = u' ';
    Typeface* face = font.host->FaceFor(c, font.face);
    const Glyph* g = face ? font.host->GetGlyph(face, font.size, c) : nullptr;
    // A character without a glyph keeps its initial 0, and previous_rsb still belongs to the last
    // glyph found.
    if (g == nullptr) continue;
    // The side-bearing change is rounded to whole pixels: lsb_delta 20 after an rsb_delta of -20
    // gives (40 + 32) >> 6 = 1 pixel, or 65536. The glyph's advance is in 1/64 pixel, so 640
    // shifted by 10 becomes 655360, ten pixels on the same scale.
    const int64_t kern = static_cast<int64_t>((g->lsb_delta - previous_rsb + 32) >> 6) << 16;
    previous_rsb = g->rsb_delta;
    advances[at] = (static_cast<int64_t>(g->advance) << 10) + kern;
  }
  return advances;
}

int32_t MeasureTextWidth(std::u16string_view text, const TextFont& font) {
  int64_t sum = 0;
  for (int64_t a : CharAdvances(text, font)) sum += a;
  // The fraction is dropped from the total, not from each character: 10.5 and 10.25 pixels make
  // 20.
  return static_cast<int32_t>(sum >> 16);
}

size_t CountCharsInWidth(std::u16string_view text, const TextFont& font, int32_t width) {
  const std::vector<int64_t> advances = CharAdvances(text, font);
  int64_t sum = 0;
  for (size_t i = 0; i < advances.size(); ++i) {
    sum += advances[i];
    // With characters of 10 pixels, a width of 20 gives 2 and a width of 25 gives 3, because the
    // crossing character is counted in. Line feeds do not stop the count.
    if (sum >= static_cast<int64_t>(width) * 65536) return i + 1;
  }
  return text.size();
}

size_t FindLineBreak(std::u16string_view text, const TextFont& font, float width) {
  size_t hard_end = text.size();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == 0 || text[i] == u'\n') {
      hard_end = i + 1;
      break;
    }
  }
  const std::vector<int64_t> advances = CharAdvances(text.substr(0, hard_end), font);
  const int64_t limit = static_cast<int64_t>(static_cast<double>(width) * 65536.0);
  int64_t sum = 0;
  size_t line = hard_end;
  for (size_t i = 0; i < advances.size(); ++i) {
    sum += advances[i];
    // A line that fills the width exactly still fits.
    if (sum <= limit) continue;
    if (IsBlank(text[i])) {
      // Further blanks go with this line so that the next one does not start with them; a line
      // feed is left for the next call.
      size_t j = i + 1;
      while (j < hard_end && IsBlank(text[j]) && text[j] != u'\n') ++j;
      line = j;
    } else {
      // With characters of 10 pixels and a width of 50, "ab cdef" crosses at e, steps back to c
      // and returns 3; "abcdef" has no blank to step back to and returns 5.
      size_t j = i;
      while (j > 0 && !IsBlank(text[j - 1])) --j;
      line = j > 0 ? j : std::max<size_t>(i, 1);
    }
    break;
  }
  // The result must not be 0: MeasureHeight and Draw add it to their position until the text ends,
  // and would otherwise stand still.
  return std::max<size_t>(1, std::min(line, hard_end));
}

void TextLayout::SetText(std::u16string_view text, const TextFont& font, Color color) {
  styled_ = StripColorSequences(text, color);
  font_ = font;
}

// Size 12 with the default factor and spacing gives 12 * 1 + 4 = 16.
float TextLayout::LineHeight() const { return static_cast<float>(font_.size) * line_height_factor + line_spacing; }

size_t TextLayout::NextLine(size_t start) const {
  const std::u16string_view rest = std::u16string_view(styled_.text).substr(start);
  if (mode == LayoutMode::kSingleChars || mode == LayoutMode::kMultiChars) {
    return std::max<size_t>(1, CountCharsInWidth(rest, font_, static_cast<int32_t>(bounds.width())));
  }
  return FindLineBreak(rest, font_, bounds.width());
}

float TextLayout::MeasureHeight() const {
  // The negated comparison turns away a NaN width as well as zero and negative ones.
  if (!(bounds.width() > 0)) return 0;
  // A single line is drawn however far the text runs past the width; measuring its broken lines would make a
  // sized element taller than what it shows and push the line down.
  if (mode == LayoutMode::kSingleWords || mode == LayoutMode::kSingleChars)
    return styled_.text.empty() ? 0 : LineHeight();
  int lines = 0;
  for (size_t at = 0; at < styled_.text.size(); ++lines) at += NextLine(at);
  return static_cast<float>(lines) * LineHeight();
}

void TextLayout::DrawCaret(Canvas& canvas, const Paint& paint, float x, float baseline) const {
  Paint p = paint;
  p.style = PaintStyle::kStroke;
  p.stroke_width = 1;
  // The half pixel puts the one-pixel stroke in the middle of a pixel column. The caret is 16 high
  // whatever the font size.
  canvas.DrawLine(x + 0.5f, baseline, x + 0.5f, baseline - 16, p);
}

int TextLayout::Draw(Canvas& canvas, const Paint& paint) const {
  const std::u16string& text = styled_.text;
  // Empty text goes on when the caret is on; the loop then makes one pass over an empty line to
  // place it.
  if (!(bounds.width() > 0) || (text.empty() && !caret_on)) return 0;
  const FontMetrics metrics = font_.host ? font_.host->Metrics(font_.face, font_.size) : FontMetrics{};
  const float lh = LineHeight();
  const bool multi = mode == LayoutMode::kMultiWords || mode == LayoutMode::kMultiChars;
  // Placed text is placed as a whole block, whichever way its lines break: counting one line for text broken
  // between characters would push its first line to the bottom and cut the rest off.
  float height_used = lh;
  if (multi && placement != Placement::kTop) {
    int lines = 0;
    for (size_t at = 0; at < text.size(); ++lines) at += NextLine(at);
    height_used = static_cast<float>(std::max(lines, 1)) * lh;
  }
  // Ascent is negative above the baseline: with top 0 and ascent -11 the first baseline is 11. In
  // a height of 48, two lines of 16 move it down by 16 for kBottom and by 8 for kCentre.
  float baseline = bounds.top - metrics.ascent;
  if (placement == Placement::kBottom) baseline += bounds.height() - height_used;
  if (placement == Placement::kCentre) baseline += (bounds.height() - height_used) / 2;

  const TextStyle style{font_.host, font_.face, static_cast<float>(font_.size)};
  std::vector<Canvas::PlacedChar> run;
  int lines = 0;
  bool caret_drawn = !caret_on;
  size_t at = 0;
  while (lines < kMaxLines) {
    const size_t length = at < text.size() ? NextLine(at) : 0;
    const std::u16string_view line = std::u16string_view(text).substr(at, length);
    size_t recorded_end = at + length;
    // The caret belongs to this line only up to recorded_end. In "ab\ncd" the first line has
    // length 3 but ends at 2, so caret index 2 stands after b and index 3 goes to the start of the
    // next line.
    if (length > 0 && (line.back() == u'\n' || (line.back() == u' ' && at + length < text.size()))) --recorded_end;
    const std::vector<int64_t> advances = CharAdvances(line, font_);
    // Lines wholly above the canvas are laid out but not drawn.
    const bool above = baseline + metrics.descent + metrics.leading <= 0;
    run.clear();
    int64_t pen = 0;
    for (size_t i = 0; i < line.size(); ++i) {
      char16_t c = line[i];
      if (c == u'\t' || c == u'\r' || c == u'\n') c = u' ';
      // The whole code point is read at the first half of a surrogate pair, so the second half is
      // passed over. Spaces only move the pen.
      if (!above && c != u' ' && !(c >= 0xDC00 && c <= 0xDFFF)) {
        size_t k = i;
        const char32_t code = NextCodePoint(line, k);
        run.push_back(
            {code, static_cast<float>(bounds.left + static_cast<double>(pen) / 65536.0), styled_.colors[at + i]});
      }
      pen += advances[i];
    }
    if (!run.empty()) canvas.DrawCharRun(run.data(), run.size(), baseline, style, paint);
    ++lines;
    if (!caret_drawn && recorded_end >= caret_index) {
      const size_t before = caret_index;
      const bool wraps = before > 0 && before <= text.size() && before == recorded_end + 1 &&
                         (text[before - 1] == u'\n' || text[before - 1] == u' ');
      if (wraps) {
        DrawCaret(canvas, paint, bounds.left, baseline + lh);
      } else {
        const size_t n = std::min<size_t>(caret_index > at ? caret_index - at : 0, line.size());
        int64_t x = 0;
        for (size_t i = 0; i < n; ++i) x += advances[i];
        DrawCaret(canvas, paint, static_cast<float>(bounds.left + static_cast<double>(x) / 65536.0), baseline);
      }
      caret_drawn = true;
    }
    at += length;
    if (!multi) break;
    // Text ending in a line feed gets one more, empty line, where a caret after the feed can
    // stand. That pass has length 0, so it ends the loop.
    const bool trailing_feed = at == text.size() && length > 0 && line.back() == u'\n';
    if ((at >= text.size() && !trailing_feed) || length == 0) break;
    // The test uses the top of the next line, so a line that begins inside the height but ends
    // below it is still drawn.
    if (baseline + lh + metrics.ascent >= bounds.height()) break;
    baseline += lh;
  }
  return lines;
}

}  // namespace gui
