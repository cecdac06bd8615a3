// The board's GUI showcase: a program that the launcher starts instead of waiting for a key when the board is
// booted with `--board showcase=gui`. It runs the toolkit on the real firmware with the board's devices: the
// screen, the USB tablet's pointer device, the image resources and the font files of the board's volume. It shows
// wrapped and coloured text in the scripts of the nine languages, pictures with tooltips, a button and the cursor.
// Esc leaves it. What the system tests look for goes to the debug log as "showcase: ..." lines.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string_view>

#include "base/scope.h"
#include "boards/qemu/debug_log.h"
#include "boards/qemu/image_resource.h"
#include "gui/graphics/font.h"
#include "gui/runtime/clock.h"
#include "gui/runtime/device_input.h"
#include "gui/runtime/file_port.h"
#include "gui/runtime/firmware_images.h"
#include "gui/runtime/font_table.h"
#include "gui/runtime/gui_session.h"
#include "gui/runtime/image_cache.h"
#include "gui/runtime/mouse_bridge.h"
#include "gui/runtime/picture.h"
#include "gui/widgets/text_element.h"
#include "gui/widgets/view.h"
#include "protocols/board_fonts.h"
#include "protocols/mouse_driver.h"
#include "protocols/pointer_device.h"
#include "uefi/firmware.h"
#include "uefi/firmware_volume.h"
#include "uefi/graphics_output.h"
#include "uefi/loaded_image.h"
#include "uefi/text_console.h"

// Starts a GUI session on the firmware's screen and pointer device, lays out one page of text
// panels, picture cards and buttons, and runs the main loop until Esc makes it quit. Run creates
// the long-lived objects and hands them to the session through a config, and Build then makes the
// views and attaches the elements that answer pointer and click calls. Typed characters take
// another way: the key map passes them to a plain function that edits a file-wide typing line, so
// Build has to create that line's text before the loop runs. Drawing goes through a counting copy
// of the graphics interface, whose total a one-second timer logs.
extern "C" const uint8_t QuorShowcaseFallbackFont[];
// Marks the end of the embedded font: LoadFonts takes the distance between the two symbols as its
// size in bytes.
extern "C" const uint8_t QuorShowcaseFallbackFont_end[];

namespace showcase {
namespace {

using board::LogLine;

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;
// UEFI reports Esc as a scan code and not as a character, so it is compared with scan_code.
constexpr uint16_t kScanEscape = 0x17;
// A lookup key inside this program and not the name of a font file: LoadFonts enters the bold face
// under it when there is one, and text elements point at it through font_id.
constexpr uefi::Guid kBoldFontId = uefi::MakeGuid("3C1F7A20-55D4-4C2B-8E61-0A9F4B7D2E18");

// Theme.
constexpr gui::Color kBackground = 0xFF161B22;
constexpr gui::Color kHeaderBar = 0xFF202833;
constexpr gui::Color kPanel = 0xFF222A35;
constexpr gui::Color kHeaderButton = 0xFF323D4D;
constexpr gui::Color kPanelHover = 0xFF2A3442;
constexpr gui::Color kHeading = 0xFF7FB3FF;
constexpr gui::Color kBody = 0xFFD0D7E0;
constexpr gui::Color kMuted = 0xFF8B96A5;
constexpr gui::Color kButton = 0xFF3A7BD5;
constexpr gui::Color kButtonClicked = 0xFF2FB38A;

struct Paragraph {
  const char16_t* heading;
  const char16_t* text;
};

// Colour sequences: 31 red, 33 yellow, 34 cyan, 40 green; 45 back to white.
constexpr Paragraph kParagraphs[] = {
    {u"English · Français · Deutsch",
     u"Pages are drawn with anti-aliased text that wraps at word boundaries, and colours change inline: "
     u"\x1b[;33;myellow\x1b[;45;m, \x1b[;34;mcyan\x1b[;45;m and \x1b[;31;mred\x1b[;45;m. Français : « Démarrage "
     u"sécurisé activé ». Deutsch: Lüfterdrehzahl über 1200 U/min."},
    {u"Русский",
     u"Настройки сохранены. Частота процессора и напряжение памяти показаны \x1b[;40;mзелёным\x1b[;45;m, "
     u"предупреждения — \x1b[;31;mкрасным\x1b[;45;m. Длинные строки переносятся по словам."},
    {u"简体中文 · 繁體中文",
     u"设置已保存。处理器频率与内存电压以\x1b[;40;m绿色\x1b[;45;m显示，温度警告以\x1b[;31;m红色\x1b[;45;m显示，"
     u"较长的说明会自动换行。繁體中文：開機順序已變更，變更將在重新啟動後生效。"},
    {u"日本語",
     u"設定を保存しました。ファンの回転数は\x1b[;34;m青\x1b[;45;mで、温度の警告は\x1b[;31;m赤\x1b[;45;mで"
     u"表示されます。長い説明文は画面の幅に合わせて自動的に折り返されます。"},
    {u"한국어",
     u"설정이 저장되었습니다. 팬 속도는 \x1b[;34;m파란색\x1b[;45;m으로, 온도 경고는 \x1b[;31;m빨간색\x1b[;45;m으로 "
     u"표시됩니다. 긴 설명은 화면 너비에 맞게 자동으로 줄 바꿈됩니다."},
};

// The screen as the session sees it: the real Graphics Output, with its Blts counted.
struct CountingScreen {
  // Has to stay the first member: the functions below are handed a pointer to this interface and
  // cast it to the whole CountingScreen.
  uefi::GraphicsOutput gop;
  // The firmware's own interface, which does the work behind each forwarded call.
  uefi::GraphicsOutput* real;
  uint64_t blts;
};
// File-wide because BltReport reads the count from here; Run fills it in before the session
// starts.
CountingScreen screen = {};

// Stands in the Blt slot of the interface that the session draws with. A call is counted before it
// is forwarded, so failed Blts count too, and the firmware's status goes back unchanged.
uefi::EfiStatus EFIAPI CountedBlt(uefi::GraphicsOutput* self, uefi::BltPixel* buffer, uefi::BltOperation operation,
                                  uint64_t sx, uint64_t sy, uint64_t dx, uint64_t dy, uint64_t width, uint64_t height,
                                  uint64_t delta) {
  CountingScreen& s = *reinterpret_cast<CountingScreen*>(self);
  ++s.blts;
  // The real interface goes in as the self argument, because a firmware driver finds its private
  // data from the address of its own interface; the copy's address would lead it to the wrong
  // memory.
  return s.real->Blt(s.real, buffer, operation, sx, sy, dx, dy, width, height, delta);
}
uefi::EfiStatus EFIAPI ForwardQueryMode(uefi::GraphicsOutput* self, uint32_t mode, uint64_t* size,
                                        uefi::GraphicsOutputModeInformation** info) {
  CountingScreen& s = *reinterpret_cast<CountingScreen*>(self);
  return s.real->QueryMode(s.real, mode, size, info);
}
uefi::EfiStatus EFIAPI ForwardSetMode(uefi::GraphicsOutput* self, uint32_t mode) {
  CountingScreen& s = *reinterpret_cast<CountingScreen*>(self);
  return s.real->SetMode(s.real, mode);
}

// Raw files of the firmware volumes.
class VolumeFiles : public gui::FirmwareFileReader {
 public:
  // Asks the firmware volumes in handle order and returns the first raw file with this name. A
  // volume that cannot be opened, lacks the file or holds it with another type is passed over, and
  // kNotFound comes back when none is left.
  base::Result<base::Buffer> ReadRawSection(const uefi::Guid& file) override {
    auto handles = TRY(uefi::LocateHandles(uefi::FirmwareVolume2::kGuid));
    for (uefi::Handle handle : handles.handles()) {
      auto volume = uefi::HandleProtocol<uefi::FirmwareVolume2>(handle);
      if (!volume) continue;
      // A null buffer tells ReadFile to allocate one from pool memory, which the caller then has
      // to free.
      void* data = nullptr;
      uint64_t size = 0;
      uint8_t type = 0;
      uint32_t attributes = 0, authentication = 0;
      if ((*volume)->ReadFile(*volume, &file, &data, &size, &type, &attributes, &authentication) != 0) continue;
      // Set up right after the successful read, so the pool buffer is freed on each way out of
      // this pass: the wrong type, a failed allocation and the normal return.
      base::ScopeExit free_data([data] { uefi::Boot().FreePool(data); });
      if (type != uefi::fv_file::kRaw) continue;
      // The firmware's buffer goes away at the end of this pass, so the caller gets its own copy.
      base::Buffer copy = TRY(base::Buffer::Allocate(size));
      std::memcpy(copy.data(), data, size);
      return copy;
    }
    return base::kNotFound;
  }
};

class StallClock : public gui::TscClock {
 public:
  // The callback's argument goes unchanged to the firmware's Stall, which counts in microseconds.
  StallClock() : TscClock([](uint64_t us) { uefi::Boot().Stall(us); }) {}
};

// Esc leaves; typed characters go to the typing line. No key means an action here.
class Keys : public gui::KeyMap {
 public:
  // Does its work as a side effect and returns 0 for each key, so the toolkit gets no action from
  // it. The two tests are independent: a key that carries both codes would quit and also be typed.
  uint8_t ActionFor(const gui::KeyRecord& key) override {
    if (key.scan_code == kScanEscape && app != nullptr) app->Quit();
    if (key.unicode_char != 0 && on_char) on_char(key.unicode_char);
    return 0;
  }
  // Null until the session has started, because the session needs this key map in its config
  // before its application exists; the check above covers a key that arrives in between.
  gui::Application* app = nullptr;
  // A plain function pointer carries no state, which is why the typing line it edits is file-wide.
  void (*on_char)(char16_t c) = nullptr;
};

// The frame around the firmware mouse driver's window (the board's keypad): the driver's pixels in a view with a
// border, where the driver says its window is.
class KeypadFrame : public gui::MouseWindowHost {
 public:
  static constexpr int32_t kBorder = 3;
  // The picture is a child of the frame, so hiding or moving the frame takes the picture with it.
  // The frame stays hidden until the first ShowPicture.
  explicit KeypadFrame(gui::View* parent) {
    frame_ = gui::View::Create(parent);
    frame_->SetBackgroundColor(0xFF5B6B80);
    frame_->SetVisible(false);
    picture_ = gui::View::Create(frame_);
    picture_->SetBackgroundImageOn(true);
  }
  gui::View* frame_view() override { return frame_; }
  bool dragging() const override { return false; }
  // Copies the caller's pixels into a new bitmap, so the view does not depend on the caller's
  // buffer afterwards. The position is that of the picture, and the frame reaches 3 pixels further
  // on each side: a 200 x 300 picture at 100,50 gets a frame of 206 x 306 at 97,47.
  void ShowPicture(const uint32_t* pixels, int32_t width, int32_t height, int32_t x, int32_t y) override {
    auto bitmap = gui::Bitmap::Create(width, height);
    // Without memory for the bitmap the frame keeps its last picture, place and visibility.
    if (!bitmap) return;
    // The source rows lie one after another without padding; the target row is asked from the
    // bitmap, so its own row spacing does not matter here.
    for (int32_t row = 0; row < height; ++row) {
      std::memcpy(bitmap->row(row), pixels + static_cast<size_t>(row) * static_cast<size_t>(width),
                  static_cast<size_t>(width) * 4);
    }
    bitmap->set_opaque(true);
    frame_->SetBounds(x - kBorder, y - kBorder, width + 2 * kBorder, height + 2 * kBorder);
    picture_->SetBounds(kBorder, kBorder, width, height);
    picture_->SetImage(gui::MakeRef<gui::Picture>(std::move(bitmap.value())));
    picture_->Invalidate();
    frame_->SetVisible(true);
  }
  void HidePicture() override { frame_->SetVisible(false); }

 private:
  gui::View* frame_;
  gui::View* picture_;
};

// What the keypad types, shown on a line of the page.
struct TypingLine {
  // Set by Build; Show uses it without a check, so no character may arrive before that.
  gui::TextElement* text = nullptr;
  std::u16string typed;
  // A member and not a local, so the string given to SetText stays in place until the next Show.
  std::u16string shown;
  void Show() {
    shown = u"Typed: " + typed;
    text->SetText(shown);
    text->view()->Invalidate();
  }
};
TypingLine typing;

// Edits the line by one character: 0x0008 is Backspace, which does nothing on an empty line, and
// 0x000D is Enter, which logs the text and clears it. Typing 1, 2, Backspace and Enter logs
// "entered 1".
void OnChar(char16_t c) {
  if (c == 0x0008) {
    if (!typing.typed.empty()) typing.typed.pop_back();
  } else if (c == 0x000D) {
    LogLine("showcase").Text("entered ").Text(typing.typed);
    typing.typed.clear();
  } else if (c >= 0x20 && typing.typed.size() < 24) {
    typing.typed.push_back(c);
  }
  typing.Show();
}

// A picture that shows its tooltip while the pointer is over it.
class PictureCard : public gui::Element {
 public:
  PictureCard(gui::Tooltip* tooltip, const char16_t* tip) : tooltip_(tooltip), tip_(tip) {}
  // The first call after a leave sets the text and colour and logs one line. Further calls while
  // shown_ is true just move the tooltip, so the log does not repeat itself.
  void OnPointerEnter(const gui::PointerEvent& e) override {
    if (!shown_) {
      shown_ = true;
      view()->SetBackgroundColor(kPanelHover);
      tooltip_->SetText(tip_);
      LogLine("showcase").Text("tooltip shown");
    }
    // Below and right of the pointer, kept on the screen.
    gui::View* tip = tooltip_->view();
    // The event's position is relative to the card, so the card's absolute position is added. With
    // a tooltip 200 wide, a pointer at 900 gives 914, which is cut to 1024 - 200 - 4 = 820. The
    // size is read after SetText, so any change made by the new text is already in it.
    tip->SetX(std::min(view()->abs_x() + e.x + 14, kWidth - tip->width() - 4));
    tip->SetY(std::min(view()->abs_y() + e.y + 22, kHeight - tip->height() - 4));
    tip->SetVisible(true);
  }
  void OnPointerLeave(const gui::PointerEvent&) override {
    shown_ = false;
    view()->SetBackgroundColor(kPanel);
    tooltip_->view()->SetVisible(false);
    LogLine("showcase").Text("tooltip hidden");
  }

 private:
  // The session's tooltip, shared by the cards, which is why a card sets its own text on entering.
  gui::Tooltip* tooltip_;
  const char16_t* tip_;
  bool shown_ = false;
};

class CountButton : public gui::Element {
 public:
  void OnLeftDown(const gui::PointerEvent& e) override {
    LogLine("showcase").Text("pressed");
    // The base class still gets the press; this override adds nothing but the log line before it.
    Element::OnLeftDown(e);
  }
  // The colour changes at the first click and stays, while the label and the log carry the running
  // count: "Clicked 1 time", then "Clicked 2 times".
  void OnClick(const gui::PointerEvent&) override {
    ++clicks_;
    view()->SetBackgroundColor(kButtonClicked);
    label_text_ = u"Clicked " + Decimal(clicks_) + (clicks_ == 1 ? u" time" : u" times");
    label->SetText(label_text_);
    label->view()->Invalidate();
    LogLine("showcase").Text("click ").Decimal(static_cast<uint64_t>(clicks_));
  }
  gui::TextElement* label = nullptr;

 private:
  // Takes digits from the low end and puts each in front: 205 gives "5", "05", "205". The loop
  // tests at its end so that 0 yields "0"; the value must not be negative.
  static std::u16string Decimal(int value) {
    std::u16string digits;
    do {
      digits.insert(digits.begin(), static_cast<char16_t>(u'0' + value % 10));
      value /= 10;
    } while (value != 0);
    return digits;
  }
  int clicks_ = 0;
  std::u16string label_text_;
};

// Reports the screen's Blt count every second, so that a test can see the loop go quiet.
class BltReport : public gui::TimerTarget {
 public:
  // The count is a running total since Run set up the screen, so a quiet loop shows as the same
  // number in successive lines.
  void OnTimerDue() override {
    ++seconds_;
    LogLine("showcase").Text("second ").Decimal(seconds_).Text(", blts ").Decimal(screen.blts);
  }

 private:
  uint64_t seconds_ = 0;
};

// Size and colour are set before the text, so SetText already finds them. Coordinates are relative
// to the parent.
gui::TextElement* AddText(gui::View* parent, std::u16string_view text, int32_t x, int32_t y, int32_t width,
                          int32_t height, int32_t size, gui::Color color) {
  gui::TextElement* t = gui::TextElement::Create(parent);
  t->view()->SetBounds(x, y, width, height);
  t->view()->SetForegroundColor(color);
  t->font_size = size;
  t->SetText(text);
  return t;
}

// A line of text centred in a row of the parent: the text view is as tall as its text and placed in the middle.
gui::TextElement* AddCentredText(gui::View* parent, std::u16string_view text, int32_t x, int32_t width,
                                 int32_t row_height, int32_t size, gui::Color color) {
  gui::TextElement* t = AddText(parent, text, x, 0, width, row_height, size, color);
  t->view()->SetAutoHeight(true);
  // The text is set a second time because the first was set at the fixed row height; the height
  // read below has to be that of the text. In a row of 64, a text 20 high lands at y = 22.
  t->SetText(text);
  t->view()->SetY((row_height - t->view()->height()) / 2);
  return t;
}

struct Fonts {
  gui::FontHost host;
  gui::FontTable table;
  // Counts the files accepted as faces, the CJK one included, for the log line.
  size_t from_volume = 0;
};

// The board's three font files when the volume has them; the program's own small Latin font otherwise, so that
// English still shows.
void LoadFonts(Fonts& fonts, gui::FirmwareFileReader& volume, bool use_volume) {
  gui::Typeface* regular = nullptr;
  gui::Typeface* bold = nullptr;
  if (use_volume) {
    for (const uefi::Guid& file : protocols::kBoardFontFiles) {
      auto data = volume.ReadRawSection(file);
      if (!data) continue;
      // The CJK file is added as a fallback face, and the tests below do not pick it as regular or
      // bold.
      auto face = file == protocols::kFontFileCjk ? fonts.host.AddFallbackFace(*data) : fonts.host.AddFace(*data);
      if (!face) {
        LogLine("showcase").Text("font refused: ").Guid(file);
        continue;
      }
      ++fonts.from_volume;
      if (file == protocols::kFontFileSansRegular) regular = *face;
      if (file == protocols::kFontFileSansBold) bold = *face;
    }
  }
  // Depends on the regular face alone: when the volume has just the bold or CJK file, the built-in
  // font still becomes the default beside it.
  if (regular == nullptr) {
    const base::Bytes built_in(QuorShowcaseFallbackFont,
                               static_cast<size_t>(QuorShowcaseFallbackFont_end - QuorShowcaseFallbackFont));
    regular = fonts.host.AddFace(built_in).ValueOr(nullptr);
  }
  fonts.host.SetDefault(regular);
  fonts.table.Add(uefi::MakeGuid("00000000-0000-0000-0000-000000000000"), regular);
  if (bold != nullptr) fonts.table.Add(kBoldFontId, bold);
  gui::CurrentFonts() = {&fonts.host, &fonts.table};
  LogLine("showcase").Text("fonts from the volume: ").Decimal(fonts.from_volume);
}

// Finds the word anywhere in the load options, also inside a longer word. The size is in bytes, so
// 20 bytes make 10 characters; no terminator is needed.
bool Option(const uefi::LoadedImage& self, std::u16string_view word) {
  if (self.LoadOptions == nullptr) return false;
  const std::u16string_view options(static_cast<const char16_t*>(self.LoadOptions),
                                    self.LoadOptionsSize / sizeof(char16_t));
  return options.find(word) != std::u16string_view::npos;
}

// Opens a dialog that runs a modal loop inside the click and closes itself by a timer after three seconds.
class TimedDialogButton : public gui::Element, private gui::TimerTarget {
 public:
  // Does not return until the dialog has closed: the nested loop keeps handling events meanwhile,
  // and the code after it takes the dialog down.
  void OnClick(const gui::PointerEvent&) override {
    // The nested loop can deliver another click to this button, so an open dialog makes the call
    // return at once.
    if (app == nullptr || main == nullptr || dialog_ != nullptr) return;
    dialog_ = gui::View::Create(main);
    dialog_->SetBounds((kWidth - 360) / 2, (kHeight - 150) / 2, 360, 150);
    dialog_->SetBackgroundColor(0xFF5B6B80);
    gui::View* inner = gui::View::Create(dialog_);
    // Two pixels less on each side than the dialog, so the dialog's own colour shows as a border.
    inner->SetBounds(2, 2, 356, 146);
    inner->SetBackgroundColor(kHeaderBar);
    AddCentredText(inner, u"A timed dialog", 20, 316, 80, 20, 0xFFFFFFFF)->h_align = 1;
    remaining_ = 3;
    countdown_ = AddCentredText(inner, u"", 20, 316, 40, 16, kBody);
    countdown_->h_align = 1;
    // Replaces the centred position that AddCentredText worked out, putting the countdown below
    // the caption's row of 80.
    countdown_->view()->SetY(80);
    ShowCountdown();
    // Has to be added before the loop starts, as this timer's callback is what ends the loop.
    app->AddTimer(this, 1000);
    LogLine("showcase").Text("modal opened");
    app->RunModalLoop();  // returns once the timer has closed it
    // The timer goes before the views, so no later tick can write to a countdown that has been
    // removed.
    app->RemoveTimer(this);
    main->RemoveChild(dialog_);
    // Lets the next click open a new dialog.
    dialog_ = nullptr;
    LogLine("showcase").Text("modal closed");
  }
  gui::Application* app = nullptr;
  gui::View* main = nullptr;

 private:
  // Runs inside the modal loop once a second. With remaining_ at 3, 2 and 1 it logs ticks 1, 2 and
  // 3; the first two refresh the countdown, and the third ends the loop without showing 0.
  void OnTimerDue() override {
    LogLine("showcase").Text("modal tick ").Decimal(static_cast<uint64_t>(4 - remaining_));
    if (--remaining_ == 0) {
      app->QuitModal();
      return;
    }
    ShowCountdown();
  }
  void ShowCountdown() {
    text_ = u"Closes by itself in ";
    // Turns the number into one digit character, so remaining_ has to stay between 0 and 9.
    text_.push_back(static_cast<char16_t>(u'0' + remaining_));
    text_ += u" s";
    countdown_->SetText(text_);
    countdown_->view()->Invalidate();
  }
  gui::View* dialog_ = nullptr;
  gui::TextElement* countdown_ = nullptr;
  int remaining_ = 0;
  std::u16string text_;
};

// Shows and hides the firmware mouse driver's keypad; without a driver it says so.
class KeypadButton : public gui::Element {
 public:
  // Toggle has three outcomes: an error, now shown, or now hidden. The label names what the next
  // click will do, so a keypad that has just appeared gives "Hide the keypad".
  void OnClick(const gui::PointerEvent&) override {
    auto shown = bridge->Toggle();
    label->SetText(!shown ? u"No keypad on this board" : *shown ? u"Hide the keypad" : u"Show the keypad");
    label->view()->Invalidate();
    LogLine("showcase").Text(!shown ? "keypad missing" : *shown ? "keypad on" : "keypad off");
  }
  gui::MouseBridge* bridge = nullptr;
  gui::TextElement* label = nullptr;
};

// Holds the references to the elements, while the views are given plain pointers through SetOwner;
// the scene therefore has to last as long as the page is in use.
struct Scene {
  std::array<gui::Ref<PictureCard>, 2> cards;
  gui::Ref<CountButton> button;
  gui::Ref<KeypadButton> keypad;
  gui::Ref<TimedDialogButton> timed;
};

// Fills the main view from fixed coordinates for a 1024 x 768 screen, and stores the elements in
// the scene and the typing line's text in its file-wide variable.
void Build(gui::GuiSession& session, gui::ImageCache& images, gui::MouseBridge& bridge, Scene& scene) {
  gui::View* main = session.main_view();
  main->SetBackgroundColor(kBackground);

  gui::View* header = gui::View::Create(main);
  header->SetBounds(0, 0, kWidth, 64);
  header->SetBackgroundColor(kHeaderBar);
  // Created empty and centred by hand: the bold font has to be set before the text is measured,
  // and AddCentredText would measure before its caller could set it.
  gui::TextElement* title = AddText(header, u"", 24, 0, 600, 64, 26, 0xFFFFFFFF);
  title->font_id = &kBoldFontId;
  title->view()->SetAutoHeight(true);
  title->SetText(u"Quor board · GUI showcase");
  title->view()->SetY((64 - title->view()->height()) / 2);
  gui::TextElement* hint = AddCentredText(header, u"Esc leaves", 840, 160, 64, 15, kMuted);
  hint->h_align = 2;

  constexpr int32_t kColumn = 636;
  int32_t y = 80;
  for (const Paragraph& p : kParagraphs) {
    gui::View* panel = gui::View::Create(main);
    panel->SetBounds(24, y, kColumn, 124);
    panel->SetBackgroundColor(kPanel);
    gui::TextElement* heading = AddText(panel, p.heading, 16, 8, kColumn - 32, 24, 17, kHeading);
    heading->font_id = &kBoldFontId;
    gui::TextElement* body = AddText(panel, p.text, 16, 34, kColumn - 32, 84, 16, kBody);
    body->v_align = 0;
    // A panel is 124 high with a gap of 10. The five start at 80, 214, 348, 482 and 616, and the
    // last ends at 740; a sixth would run off the screen.
    y += 134;
  }

  const struct {
    uint16_t id;
    const char16_t* caption;
    const char16_t* tip;
  } pictures[] = {
      {board::kPictureChip, u"Processor", u"Processor: 3.6 GHz, 42 °C"},
      {board::kPictureFan, u"CPU fan", u"CPU fan: 1240 rpm, curve Silent"},
  };
  // Two cards of 150 with a gap of 16 fill 684 to 1000, the same width as the 316 of the buttons
  // below them.
  int32_t x = 684;
  for (size_t i = 0; i < std::size(pictures); ++i) {
    scene.cards[i] = gui::MakeRef<PictureCard>(session.tooltip(), pictures[i].tip);
    gui::View* card = gui::View::Create(main);
    card->SetBounds(x, 80, 150, 184);
    card->SetBackgroundColor(kPanel);
    card->SetAcceptsPointer(true);
    card->SetOwner(scene.cards[i].get());
    gui::View* picture = gui::View::Create(card);
    picture->SetBounds(11, 11, 128, 128);
    picture->SetImage(images.GetById(board::kBoardPicturePackage, pictures[i].id));
    picture->SetBackgroundImageOn(true);
    gui::TextElement* caption = AddText(card, pictures[i].caption, 0, 146, 150, 30, 16, kBody);
    caption->h_align = 1;
    x += 166;
  }
  AddText(main, u"Move the pointer over a picture to see its tooltip; the button counts clicks.", 684, 280, 316, 60, 15,
          kMuted);

  scene.button = gui::MakeRef<CountButton>();
  gui::View* button = gui::View::Create(main);
  button->SetBounds(684, 350, 316, 48);
  button->SetBackgroundColor(kButton);
  button->SetAcceptsPointer(true);
  button->SetOwner(scene.button.get());
  scene.button->label = AddCentredText(button, u"Click me", 0, 316, 48, 18, 0xFFFFFFFF);
  scene.button->label->h_align = 1;

  scene.timed = gui::MakeRef<TimedDialogButton>();
  scene.timed->app = &session.app();
  scene.timed->main = main;
  // A child of the header, so its position counts from there; the dialog it opens is a child of
  // the main view and is not bound to the header.
  gui::View* timed = gui::View::Create(header);
  timed->SetBounds(600, 14, 220, 36);
  timed->SetBackgroundColor(kHeaderButton);
  timed->SetAcceptsPointer(true);
  timed->SetOwner(scene.timed.get());
  AddCentredText(timed, u"Open a timed dialog", 0, 220, 36, 15, kBody)->h_align = 1;

  scene.keypad = gui::MakeRef<KeypadButton>();
  scene.keypad->bridge = &bridge;
  gui::View* keypad = gui::View::Create(main);
  keypad->SetBounds(684, 410, 316, 48);
  keypad->SetBackgroundColor(kPanel);
  keypad->SetAcceptsPointer(true);
  keypad->SetOwner(scene.keypad.get());
  scene.keypad->label = AddCentredText(keypad, u"Show the keypad", 0, 316, 48, 18, kBody);
  scene.keypad->label->h_align = 1;
  typing.text = AddCentredText(main, u"", 684, 316, 40, 16, kBody);
  typing.text->view()->SetY(466);
  // Puts "Typed: " on the page before the first key; it needs the text element created above.
  typing.Show();
}

// Sets everything up, runs the loop and takes it down in a fixed order. A missing graphics output
// or pointer device, or a session that does not start, ends it early with that error, and the
// scope guards undo what was done until then.
base::Status Run(uefi::Handle image) {
  LogLine("showcase").Text("started");
  auto self = TRY(uefi::HandleProtocol<uefi::LoadedImage>(image));
  uefi::GraphicsOutput* gop = TRY(uefi::LocateProtocol<uefi::GraphicsOutput>());
  if (gop->Mode == nullptr || gop->Mode->Info == nullptr) return base::kDeviceError;
  const int32_t width = static_cast<int32_t>(gop->Mode->Info->HorizontalResolution);
  const int32_t height = static_cast<int32_t>(gop->Mode->Info->VerticalResolution);
  // Another size is logged and nothing more: the session gets the real size, while the page and
  // the tooltip limits keep to 1024 x 768.
  if (width != kWidth || height != kHeight) LogLine("showcase").Text("the screen is not 1024x768");
  // The copy shares the firmware's Mode structure and does not duplicate it, so mode data that the
  // firmware updates there is seen through both. The count starts at 0 here.
  screen = {{ForwardQueryMode, ForwardSetMode, CountedBlt, gop->Mode}, gop, 0};

  protocols::PointerDevice* device = TRY(uefi::LocateProtocol<protocols::PointerDevice>());
  device->SetBounds(device, 0, 0, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
  device->SetMode(device, protocols::kPointerSetupMode);
  device->SetPolling(device, 2);
  base::ScopeExit release_pointer([device] { device->Release(device); });

  VolumeFiles volume;
  static Fonts fonts;  // glyph caches outlive the session's views
  LoadFonts(fonts, volume, !Option(*self, u"fonts=none"));
  // The global font pointers are cleared on each return from here on, including a session that
  // fails to start.
  base::ScopeExit forget_fonts([] { gui::CurrentFonts() = {}; });

  gui::FilePort files({});
  gui::FirmwareImageSources sources(files, &volume);
  static gui::ImageDecoders decoders;
  gui::ImageCache images(decoders, sources);

  StallClock clock;
  Keys keys;
  gui::ConsoleKeys console;
  gui::DevicePointer pointer(device);
  gui::GuiSessionConfig config;
  config.gop = &screen.gop;
  config.width = width;
  config.height = height;
  config.clock = &clock;
  config.key_map = &keys;
  config.keys = &console;
  config.pointer = &pointer;
  config.images = &images;
  // Declared after the objects its config points to, so they are still alive whenever it is
  // destroyed.
  std::unique_ptr<gui::GuiSession> session = TRY(gui::GuiSession::Start(config));
  keys.app = &session->app();
  keys.on_char = OnChar;

  // The firmware mouse driver, when the board has one, is hosted in a frame under the tooltip and the cursor.
  gui::MouseBridge bridge(gop, device);
  KeypadFrame keypad_frame(session->main_view());
  // Without a working bridge the pointer's events go to the session unfiltered, and the page runs
  // without a keypad.
  if (bridge.Init(&keypad_frame).ok()) pointer.set_filter(&bridge);
  Scene scene;
  Build(*session, images, bridge, scene);
  BltReport report;
  session->app().AddTimer(&report, 1000);
  LogLine("showcase").Text("ready");
  session->app().RunMainLoop();
  // The report is a local of this function, so the application has to let go of it before it goes
  // away.
  session->app().RemoveTimer(&report);
  // Letting the driver go as the graphical setup does: its window closes and it stops; the bridge then takes the
  // substitute interfaces back.
  if (protocols::MouseDriver* driver = bridge.driver()) {
    driver->Hide(driver);
    driver->Stop(driver);
  }
  // Destroyed by hand while the scene, frame and bridge still exist; left to the end of the scope,
  // those would go first, being declared later.
  session.reset();
  // The text console gets the screen back.
  if (uefi::SimpleTextOutput* out = uefi::Fw().system->ConOut) out->ClearScreen(out);
  LogLine("showcase").Text("done");
  return base::kSuccess;
}

}  // namespace
}  // namespace showcase

base::Status ApplicationEntry(uefi::Handle image, uefi::SystemTable* system) { return showcase::Run(image); }
