#include "engine/text/text_wrap.h"

#include "engine/text/color_sequence.h"
#include "engine/text/text_measure.h"

namespace engine {
namespace {

// Counts the output on the first pass and writes it on the second, so that the result is allocated once.
class LineSink {
 public:
  explicit LineSink(char16_t* out) : out_(out) {}

  void Put(base::Ucs2View text) {
    for (char16_t c : text) {
      if (out_ != nullptr) out_[size_] = c;
      ++size_;
    }
  }

  void EndLine(base::Ucs2View line) {
    if (!carry_.empty() && !ReadColorEscape(line, 0)) Put(carry_.sequence());
    Put(line);
    Put(u"\n");
    carry_.Remember(line);
    ++lines_;
  }

  size_t size() const { return size_; }
  size_t lines() const { return lines_; }

 private:
  char16_t* out_;
  size_t size_ = 0;
  size_t lines_ = 0;
  ColorCarry carry_;
};

// The characters of the first output line of line: all of it when it fits, else up to the cut.
struct Cut {
  size_t take;  // characters on this output line
  size_t skip;  // characters dropped after them (the blank cut at)
};

Cut CutLine(base::Ucs2View line, size_t width, GlyphWidths& widths) {
  size_t fit = FitColumns(line, width, widths);
  if (fit == line.size()) return {fit, 0};
  if (TextColumns(line.substr(0, fit), widths) == 0) {
    // Not even one glyph fits: it takes a line of its own, with what takes no column around it.
    ++fit;
    while (fit < line.size()) {
      const size_t zero_width = ZeroWidthPrefix(line.substr(fit));
      if (zero_width == 0) break;
      fit += zero_width;
    }
    return {fit, 0};
  }
  for (size_t k = fit - 1; k >= 1; --k) {
    if (line[k] == u' ') return {k, 1};
  }
  return {fit, 0};
}

void Wrap(base::Ucs2View text, size_t width, GlyphWidths& widths, LineSink& sink) {
  size_t i = 0;
  while (i < text.size()) {
    size_t end = i;
    while (end < text.size() && text[end] != u'\n' && text[end] != u'\r') ++end;
    base::Ucs2View rest = text.substr(i, end - i);
    if (end < text.size()) end += (text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n') ? 2 : 1;
    i = end;
    do {
      const Cut cut = CutLine(rest, width, widths);
      sink.EndLine(rest.substr(0, cut.take));
      rest = rest.substr(cut.take + cut.skip);
    } while (!rest.empty());
  }
}

}  // namespace

base::Result<WrappedText> WrapText(base::Ucs2View text, size_t width, GlyphWidths& widths) {
  text = UpToTerminator(text);
  LineSink counter(nullptr);
  Wrap(text, width, widths, counter);
  WrappedText wrapped;
  wrapped.text = TRY(base::Text::WithLength(counter.size()));
  LineSink writer(wrapped.text.data());
  Wrap(text, width, widths, writer);
  wrapped.lines = writer.lines();
  return wrapped;
}

}  // namespace engine
