// The board's POST-services client: an application that calls each member of the driver's POST services the way
// an operating-system loader or another driver would, and logs what each returned as "client: ..." lines. The
// launcher starts it on `--board post-client=run`; the system tests answer its boxes with keys and look at each box
// on the screen.
#include <array>
#include <cstring>
#include <string_view>

#include "boards/qemu/debug_log.h"
#include "protocols/post_services.h"
#include "uefi/firmware.h"
#include "uefi/hii.h"

namespace client {
namespace {

using board::LogLine;

// The 40-byte menu item and the 16-byte edit field that the POST services take.
#pragma pack(push, 1)
struct MenuItem {
  // An id in the package list whose handle is passed along with the items.
  uint16_t string_id;
  // The reserved fields are named after their byte offsets: this one is at 2, the next at 12 and
  // the last at 33, just after the type at 32.
  uint16_t reserved2;
  uint16_t scan_code;
  char16_t unicode_char;
  uint32_t shift_mask;
  uint32_t reserved12;
  uint64_t function;
  uint64_t context;
  uint8_t type;
  uint8_t reserved33[7];
};
struct EditField {
  uint16_t prompt;
  // Counts characters without the terminator: the PIN field says 4 and its buffer holds 5.
  uint8_t max_length;
  uint8_t filter;
  uint8_t echo;
  // Fills bytes 5 to 7, so that the pointer starts at 8 and the field comes to 16 bytes.
  uint8_t reserved5[3];
  char16_t* buffer;
};
struct KeyReport {
  uint16_t scan_code;
  char16_t unicode_char;
  uint32_t shift_state;
};
#pragma pack(pop)
// The structures cross into another program's code, so a changed field that shifts the layout has
// to stop the build.
static_assert(sizeof(MenuItem) == 40);
static_assert(sizeof(EditField) == 16);

constexpr size_t kMenuItems = 30;
// Has to follow the nine entries of kStrings: ids are given by position, so one more entry there
// would move the first menu item to 11.
constexpr uint16_t kFirstItemString = 10;  // ids 1 to 9 are the titles, prompts and the language name

// The program's strings, as one English string package: id 1 is the language's name, then these.
constexpr std::u16string_view kStrings[] = {
    u"English",
    u"Board menu",                       // 2
    u"Up and Down move, Enter chooses",  // 3
    u"Board edit box",                   // 4
    u"PIN",                              // 5
    u"Name",                             // 6
    u"",
    u"",
    u"",  // 7 to 9
};

// Room for the package list: header, string package header, the blocks and the end package.
alignas(8) uint8_t package_list[4096];

// Builds the package list in place and registers it. The string blocks are written first and the
// headers afterwards, because the lengths are known by then. Returns null when there is no HII
// database or it refuses the list.
uefi::HiiHandle RegisterStrings() {
  size_t at = sizeof(uefi::HiiPackageListHeader);
  const size_t package = at;
  constexpr char kLanguage[] = "en-US";
  // The fields are length with type, header size, string offset, language window and language name
  // id, then the language with its terminator: 4 + 4 + 4 + 32 + 2 + 6 = 52 bytes.
  const uint32_t header_size = 4 + 4 + 4 + 32 + 2 + sizeof kLanguage;
  at += header_size;
  const auto put_string = [&](std::u16string_view text) {
    package_list[at++] = 0x14;  // one UCS-2 string
    for (char16_t c : text) {
      std::memcpy(&package_list[at], &c, 2);
      at += 2;
    }
    // Skips two bytes without writing them: the buffer is static and starts as zeros, so they
    // already form the terminator. "PIN" takes 1 + 6 + 2 = 9 bytes.
    at += 2;  // terminator
  };
  // An unused entry becomes a single space, so it still takes up an id and the later ones keep
  // theirs.
  for (std::u16string_view text : kStrings) put_string(text.empty() ? u" " : text);
  for (size_t i = 0; i < kMenuItems; ++i) {
    char16_t label[] = u"Menu item 00";
    // Items are numbered from 1: index 0 gives "01" and index 29 gives "30". Two digits are enough
    // up to 99.
    label[10] = static_cast<char16_t>(u'0' + (i + 1) / 10);
    label[11] = static_cast<char16_t>(u'0' + (i + 1) % 10);
    put_string(label);
  }
  package_list[at++] = 0x00;  // end of the string blocks
  const auto package_size = static_cast<uint32_t>(at - package);
  // A package header packs the length into the low 24 bits and the type into the top 8.
  const uint32_t length_and_type = package_size | (uint32_t{uefi::hii_package::kStrings} << 24);
  std::memcpy(&package_list[package], &length_and_type, 4);
  std::memcpy(&package_list[package + 4], &header_size, 4);
  std::memcpy(&package_list[package + 8], &header_size, 4);  // the string blocks follow the header
  const uint16_t language_name = 1;
  // Offset 44 is where the fixed fields before it end: 4 + 4 + 4 + 32.
  std::memcpy(&package_list[package + 44], &language_name, 2);
  std::memcpy(&package_list[package + 46], kLanguage, sizeof kLanguage);
  const uint32_t end = 4 | (uint32_t{uefi::hii_package::kEnd} << 24);
  std::memcpy(&package_list[at], &end, 4);
  at += 4;
  // The total covers this header, the string package and the end package, so it is filled in after
  // the last of them.
  uefi::HiiPackageListHeader header{uefi::MakeGuid("5C0E7E3A-2B8D-4E61-9F4A-7D3C2B1A0E95"), static_cast<uint32_t>(at)};
  std::memcpy(package_list, &header, sizeof header);

  auto database = uefi::LocateProtocol<uefi::HiiDatabase>();
  if (!database) return nullptr;
  uefi::HiiHandle handle = nullptr;
  const uefi::EfiStatus added = (*database)->NewPackageList(
      *database, reinterpret_cast<const uefi::HiiPackageListHeader*>(package_list), nullptr, &handle);
  LogLine("client").Text("strings ").Hex(added);
  return added == 0 ? handle : nullptr;
}

// The firmware's Stall takes microseconds, so 400 becomes 400000.
void Stall(uint64_t milliseconds) { uefi::Boot().Stall(milliseconds * 1000); }

// Calls the services one after another and logs each status without stopping on a failure, so one
// refused call does not hide the rest. The "showing" lines come before calls that put up a box, so
// a test can tell when to look or send keys.
void Run(protocols::PostServicesProtocol& post) {
  LogLine("client").Text("state ").Decimal(post.GetState());
  LogLine("client").Text("ShowLine ").Hex(post.ShowLine(u"The board's client calls the POST services."));
  uint64_t column = 0;
  uint64_t row = 0;
  LogLine("client").Text("SetCursor ").Hex(post.SetCursor(2, 3));
  // The column and row are read after GetCursor has filled them: in a chain of member calls, C++17
  // evaluates everything left of a call before that call's arguments.
  LogLine("client")
      .Text("GetCursor ")
      .Hex(post.GetCursor(&column, &row))
      .Text(" at ")
      .Decimal(column)
      .Text(",")
      .Decimal(row);
  uint8_t attribute = 0;
  LogLine("client").Text("SetLineAttribute ").Hex(post.SetLineAttribute(0x1F));
  LogLine("client").Text("GetLineAttribute ").Hex(post.GetLineAttribute(&attribute)).Text(" ").Hex(attribute);

  // A preset value, so that an answer the service did not write shows up in the log as 170.
  uint8_t answer = 0xAA;
  LogLine("client").Text("showing MessageBox");
  const uefi::EfiStatus message =
      post.MessageBox(u"Board program", u"A message box from the board's program.\r\nChoose a button.", 0x12, &answer);
  LogLine("client").Text("MessageBox ").Hex(message).Text(" answer ").Decimal(answer);

  uefi::Event event = nullptr;
  LogLine("client")
      .Text("InfoBox ")
      .Hex(post.InfoBox(u"Board program", u"A timed box: it goes after 3 seconds.", 3, &event));
  // Longer than the box's 3 seconds, so its time is up before the next line is logged.
  Stall(4500);
  LogLine("client").Text("info box gone");
  Stall(2000);  // time to look at the screen without it

  uefi::HiiHandle strings = RegisterStrings();
  // Starts as zeros, and just the string id is filled in: items 0 to 29 get ids 10 to 39, in the
  // order RegisterStrings wrote their labels.
  std::array<MenuItem, kMenuItems> items{};
  for (size_t i = 0; i < kMenuItems; ++i) items[i].string_id = static_cast<uint16_t>(kFirstItemString + i);
  uint16_t selection = 0;
  LogLine("client").Text("showing PopupMenu");
  const uefi::EfiStatus menu = post.PopupMenu(strings, 2, 3, items.data(), kMenuItems, &selection);
  LogLine("client").Text("PopupMenu ").Hex(menu).Text(" selection ").Decimal(selection);

  const uint16_t labels[] = {56, 57, 58, 59};
  // One key, given by its scan code with no character and no shift state, that may end the box
  // beside the four buttons.
  const KeyReport filters[] = {{0x0B, 0, 0}};  // F1
  KeyReport pressed{};
  answer = 0xAA;
  LogLine("client").Text("showing OptionsBox");
  const uefi::EfiStatus options = post.OptionsBox(u"Board program", u"Four buttons, or F1.", u"Left and Right choose",
                                                  0, 4, labels, 4, filters, 1, &answer, &pressed);
  LogLine("client")
      .Text("OptionsBox ")
      .Hex(options)
      .Text(" answer ")
      .Decimal(answer)
      .Text(" key ")
      .Hex(pressed.scan_code);

  // Filled in by the opening call and passed to the later ones, so the three kinds of call work on
  // the same box.
  void* box = nullptr;
  LogLine("client").Text("showing ProgressBox");
  uefi::EfiStatus progress = post.ProgressBox(1, u"Board program", u"Copying", u"Do not switch off", 0, &box, nullptr);
  // Updates at 20, 40, 60, 80 and 100, and stops at the first status that is not 0, which is then
  // the one logged below.
  for (uint64_t percent = 20; percent <= 100 && progress == 0; percent += 20) {
    Stall(400);
    KeyReport key{};
    progress = post.ProgressBox(2, nullptr, percent == 100 ? u"Done" : nullptr, nullptr, percent, &box,
                                reinterpret_cast<uint8_t*>(&key));
    if (percent == 60) LogLine("client").Text("progress at 60");
  }
  Stall(1500);
  LogLine("client")
      .Text("ProgressBox ")
      .Hex(progress)
      .Text(" close ")
      .Hex(post.ProgressBox(3, nullptr, nullptr, nullptr, 0, &box, nullptr));

  // Both buffers have room for the field's maximum and a terminator, and start empty, so the log
  // line has valid text even if nothing is entered.
  char16_t pin[5] = u"";
  char16_t name[13] = u"";
  EditField fields[] = {{5, 4, 1, 1, {}, pin}, {6, 12, 0, 0, {}, name}};
  LogLine("client").Text("showing EditBox");
  const uefi::EfiStatus edit = post.EditBox(strings, 4, fields, 2, nullptr);
  LogLine("client")
      .Text("EditBox ")
      .Hex(edit)
      .Text(" pin ")
      .Text(std::u16string_view(pin))
      .Text(" name ")
      .Text(std::u16string_view(name));

  LogLine("client").Text("ProgressOpen ").Hex(post.ProgressOpen(100, 600, 400, 10, 4));
  LogLine("client").Text("ProgressStep ").Hex(post.ProgressStep());
  LogLine("client").Text("DrawTextImage ").Hex(post.DrawTextImage(u"text", 0, 0, 0, 0xFFFFFF, 0));
  LogLine("client").Text("ShowTextScreen ").Hex(post.ShowTextScreen());
  LogLine("client").Text("MainStart is the boot phase itself: not called");
}

}  // namespace
}  // namespace client

// Without the services it logs that and returns the lookup's error; otherwise it reports success
// whatever the single calls returned, as their results are in the log.
base::Status ApplicationEntry(uefi::Handle, uefi::SystemTable*) {
  auto post = uefi::LocateProtocol<protocols::PostServicesProtocol>();
  if (!post) {
    board::LogLine("client").Text("no POST services");
    return post.status();
  }
  client::Run(**post);
  board::LogLine("client").Text("done");
  return base::kSuccess;
}
