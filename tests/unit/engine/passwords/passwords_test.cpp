/*
 * Checks how passwords are encoded, matched against the user and administrator slots, and asked
 * for at boot and on setup entry. A fixture describes the two slots with Store, and BeforeStart
 * seeds them as a variable before the engine starts. The tests then queue timed key presses, run a
 * prompt that reads them, and look at the access level, the signals and the screen. Keys have to
 * be queued before the prompt is called, because the prompt does not return until it has its
 * answer.
 */
#include "engine/passwords/passwords.h"

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <string>
#include <vector>

#include "engine/support/variable_read.h"
#include "protocols/password_store.h"
#include "resources/strings/string_ids.h"
#include "tests/unit/engine/popups/popup_fixture.h"
#include "uefi/firmware.h"
#include "uefi/text_console.h"

namespace engine {
namespace {

using namespace std::chrono_literals;
using test_popups::PopupTest;

// How a slot is written: all zeros for unset, upper-case characters left readable, or upper-case
// characters that are then encoded. Matching has to accept both of the set forms.
enum class Stored { kNone, kUpper, kEncoded };

// Builds the bytes of one slot. The password must fit in kPasswordChars, since the copy loop has
// no check of its own. With kNone the password is ignored.
std::vector<uint8_t> Slot(std::u16string_view password, Stored how) {
  std::array<char16_t, protocols::kPasswordChars> chars{};
  if (how == Stored::kNone) return std::vector<uint8_t>(protocols::kPasswordSlotSize, 0);
  for (size_t i = 0; i < password.size(); ++i) chars[i] = protocols::PasswordUpper(password[i]);
  // Runs over the whole array and not just the typed length, so the unused tail of an encoded slot
  // is not zero.
  if (how == Stored::kEncoded) protocols::EncodePasswordChars(chars);
  const auto* bytes = reinterpret_cast<const uint8_t*>(chars.data());
  return std::vector<uint8_t>(bytes, bytes + protocols::kPasswordSlotSize);
}

class PasswordTest : public PopupTest {
 protected:
  // An empty store_ seeds no variable at all, so the engine meets a missing store and not a blank
  // one. Fixtures that want passwords must call Store before they call this.
  void BeforeStart() override {
    if (store_.empty()) return;
    // The test image keeps the settings under the setup GUID; the board's under their own.
    firmware.variables().Seed(protocols::kPasswordStoreName, test::kSetupGuid, 3, store_);
  }
  // The layout is the user slot, then the administrator slot, then one zero byte. Swapping the two
  // slots would swap the access levels that the tests expect.
  void Store(std::u16string_view user, Stored user_how, std::u16string_view admin, Stored admin_how) {
    store_ = Slot(user, user_how);
    const std::vector<uint8_t> second = Slot(admin, admin_how);
    store_.insert(store_.end(), second.begin(), second.end());
    store_.push_back(0);
  }
  // Types each line and Enter, 80 ms apart.
  void TypeLines(std::initializer_list<std::u16string_view> lines) {
    // The delay keeps growing across lines, so all keys form one sequence: for "one" and Enter
    // followed by a lone Enter, the keys come at 80, 160, 240, 320 and 400 ms.
    auto at = 80ms;
    for (std::u16string_view line : lines) {
      for (char16_t c : line) {
        // Escape has no character of its own in UEFI and is sent as scan code 0x17; the other keys
        // carry a character and scan code 0.
        firmware.keyboard().PressAfter(at,
                                       c == u'\x1b' ? uefi::KeyData{{0x17, 0}, {0, 0}} : uefi::KeyData{{0, c}, {0, 0}});
        at += 80ms;
      }
    }
  }
  // Counts the signals given under guid from now on.
  int& Watch(const uefi::Guid& guid) {
    int& count = counts_.emplace_back(0);
    uefi::Event event = nullptr;
    void* registration = nullptr;
    uefi::Boot().CreateEvent(uefi::kEvtNotifySignal, uefi::kTplCallback, CountNotify, &count, &event);
    uefi::Boot().RegisterProtocolNotify(&guid, event, &registration);
    events_.push_back(event);
    return count;
  }
  void TearDown() override {
    // Closed before the base teardown, because the events point at counters in this object.
    for (uefi::Event event : events_) uefi::Boot().CloseEvent(event);
    PasswordTest::TearDownEngine();
  }
  void TearDownEngine() { PopupTest::TearDown(); }
  static void EFIAPI CountNotify(uefi::Event, void* context) { ++*static_cast<int*>(context); }

  // A deque, because emplace_back leaves references to its existing elements valid. Watch hands
  // out such references and also gives their addresses to events, and a vector could move the
  // counters on the next call.
  std::deque<int> counts_;
  std::vector<uefi::Event> events_;

  std::vector<uint8_t> store_;
};

TEST_F(PasswordTest, TheEncodingUpperCasesAndMasksEveryCharacter) {
  std::array<char16_t, 3> chars = {u'a', u'B', 0};
  protocols::EncodePasswordChars(chars);
  // The character at index i is XORed with (i + 1) times the multiplier. The next line needs the
  // cast because the product is cut to 16 bits.
  EXPECT_EQ(chars[0], u'A' ^ protocols::kPasswordMultiplier);
  EXPECT_EQ(chars[1], static_cast<char16_t>(u'B' ^ static_cast<uint16_t>(2 * protocols::kPasswordMultiplier)));
  EXPECT_NE(chars[2], 0) << "trailing zeros are encoded too";
  EXPECT_FALSE(protocols::FirstCharactersStaySet(u'Q'));
  EXPECT_FALSE(protocols::FirstCharactersStaySet(0));
  EXPECT_TRUE(protocols::FirstCharactersStaySet(protocols::kPasswordMultiplier));
  // The empty password stays unset.
  base::Result<base::Buffer> empty = EncodePassword(*engine, u"", 40);
  // Encoding an empty password would turn its zeros into non-zero characters and make the slot
  // look set, so it must yield an empty buffer instead.
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->empty());
}

struct MatchCase {
  const char* what;
  Stored user_how;
  Stored admin_how;
  std::u16string_view typed;
  AccessLevel level;
};

class PasswordMatch : public PasswordTest, public ::testing::WithParamInterface<MatchCase> {
  void BeforeStart() override {
    // The two passwords stay the same for all cases; a case varies which slots are set and in
    // which form. Slot ignores the text when the state is kNone.
    Store(u"user1", GetParam().user_how, u"Admin2", GetParam().admin_how);
    PasswordTest::BeforeStart();
  }
};

TEST_P(PasswordMatch, MatchesTheSlotsThatAreSet) {
  const MatchCase& c = GetParam();
  // MatchPassword takes a terminated string, which a string_view does not promise, hence the copy.
  const std::u16string typed(c.typed);
  EXPECT_EQ(MatchPassword(*engine, typed.c_str(), GetPasswordStatus(*engine)), c.level) << c.what;
}

// The typed text is compared without regard to case, so "admin2" matches the stored "Admin2". An
// empty entry matches neither a set nor an unset slot. A user password alone gives kUser here; the
// boot prompt is what raises it to administrator.
INSTANTIATE_TEST_SUITE_P(
    Slots, PasswordMatch,
    ::testing::Values(
        MatchCase{"user, encoded", Stored::kEncoded, Stored::kNone, u"user1", AccessLevel::kUser},
        MatchCase{"user, typed in capitals", Stored::kEncoded, Stored::kNone, u"USER1", AccessLevel::kUser},
        MatchCase{"user, stored upper-case", Stored::kUpper, Stored::kNone, u"uSer1", AccessLevel::kUser},
        MatchCase{"administrator", Stored::kEncoded, Stored::kEncoded, u"admin2", AccessLevel::kAdministrator},
        MatchCase{"wrong", Stored::kEncoded, Stored::kEncoded, u"user2", AccessLevel::kNoPassword},
        MatchCase{"a prefix", Stored::kEncoded, Stored::kEncoded, u"user", AccessLevel::kNoPassword},
        MatchCase{"empty against unset", Stored::kNone, Stored::kNone, u"", AccessLevel::kNoPassword},
        MatchCase{"empty against set", Stored::kEncoded, Stored::kNone, u"", AccessLevel::kNoPassword}));

class BothPasswords : public PasswordTest {
  void BeforeStart() override {
    Store(u"same", Stored::kEncoded, u"same", Stored::kEncoded);
    PasswordTest::BeforeStart();
  }
};

TEST_F(BothPasswords, APasswordInBothSlotsLogsInTheAdministrator) {
  EXPECT_EQ(GetPasswordStatus(*engine), password_set::kUser | password_set::kAdministrator);
  // Both slots match, and the higher level has to win.
  EXPECT_EQ(MatchPassword(*engine, u"same", GetPasswordStatus(*engine)), AccessLevel::kAdministrator);
}

class UserPassword : public PasswordTest {
  void BeforeStart() override {
    Store(u"letmein", Stored::kEncoded, u"", Stored::kNone);
    PasswordTest::BeforeStart();
  }
};

// The stop callback receives nothing but the engine, so it reports through this variable. Tests
// that read it must clear it first.
bool stopped = false;
void RecordStop(Engine&) { stopped = true; }

TEST_F(UserPassword, TheBootPromptIsMaskedAndTheOnlyPasswordGivesTheAdministrator) {
  int& admin = Watch(password_guid::kAdminLogin);
  int& start = Watch(password_guid::kPromptStart);
  int& end = Watch(password_guid::kPromptEnd);
  // A wrong password, Enter to dismiss its message, an Escape that does not end the prompt, then
  // the right password.
  TypeLines({u"nope\r", u"\r", u"\x1b", u"letmein\r"});
  stopped = false;
  EXPECT_TRUE(PromptBootPassword(*engine, RecordStop));
  EXPECT_FALSE(stopped);
  EXPECT_EQ(engine->post().access_level, AccessLevel::kAdministrator);
  const base::Result<VariableData> access = ReadVariableAlloc(u"SystemAccess", password_guid::kSystemAccess);
  ASSERT_TRUE(access.ok());
  EXPECT_EQ(access->bytes[0], 0);
  EXPECT_EQ(admin, 1);
  // Start and end are signalled once for the whole prompt, not once per attempt.
  EXPECT_EQ(start, 1);
  EXPECT_EQ(end, 1);
  // Logged in once, nothing asks again.
  EXPECT_FALSE(PromptBootPassword(*engine, RecordStop));
  PromptSetupPassword(*engine, RecordStop);
  EXPECT_FALSE(stopped);
}

TEST_F(UserPassword, ThreeWrongPasswordsStopTheSystem) {
  // After the first and second failure the message waits for Enter; after the third it does not.
  int& failed = Watch(password_guid::kPasswordFail);
  TypeLines({u"one\r", u"\r", u"two\r", u"\r", u"three\r"});
  stopped = false;
  uint32_t tries = kPasswordTries;
  EXPECT_EQ(PasswordCheck(*engine, PasswordMode::kBoot, &tries), AccessLevel::kNoPassword);
  EXPECT_EQ(tries, 0u);
  // An empty queue shows that the two extra Enters were read by the failure messages and that
  // nothing was left over after the third failure.
  EXPECT_EQ(firmware.keyboard().pending(), 0u);
  // The failure signal marks the end of all tries, so three wrong passwords give one signal.
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(engine->post().access_level, AccessLevel::kNoPassword);
  bool reported = false;
  for (const auto& report : firmware.status_codes().reports()) {
    reported |= report.type == kMajorErrorCodeType && report.value == kPasswordFailedCode;
  }
  EXPECT_TRUE(reported);

  // The earlier check left no tries in its own counter, but the boot prompt starts with a fresh
  // set and asks again.
  TypeLines({u"a\r", u"\r", u"b\r", u"\r", u"c\r"});
  EXPECT_FALSE(PromptBootPassword(*engine, RecordStop));
  EXPECT_TRUE(stopped);
}

TEST_F(UserPassword, TheFieldShowsStarsAndTakesTwentyCharacters) {
  const PopupBoxPosition at = DrawPopupBox(*engine, strings::kEnterPassword, 20);
  EXPECT_NE(firmware.console().Text().find(u"Enter Password"), std::u16string::npos);
  // The field holds 20 characters, so a to t are kept and u to z are dropped. The backspace then
  // removes t, which leaves the 19 characters a to s.
  TypeLines({u"abcdefghijklmnopqrstuvwxyz\b\r"});
  // Twenty characters and the terminator.
  char16_t buffer[21];
  ASSERT_TRUE(ReadMaskedLine(*engine, buffer, 20, at.column, at.row).ok());
  EXPECT_EQ(std::u16string_view(buffer), u"abcdefghijklmnopqrs");
  EXPECT_NE(firmware.console().Row(static_cast<uint32_t>(at.row)).find(std::u16string(19, u'*')), std::u16string::npos);
  EXPECT_EQ(firmware.console().Text().find(u"abc"), std::u16string::npos);
}

class AdministratorPassword : public PasswordTest {
  void BeforeStart() override {
    Store(u"", Stored::kNone, u"boss", Stored::kEncoded);
    PasswordTest::BeforeStart();
  }
};

TEST_F(AdministratorPassword, OnlySetupEntryAsks) {
  stopped = false;
  // False can mean that nothing was asked or that the tries ran out; the stopped flag tells the
  // two apart. No key is queued yet, so a prompt here would have nothing to read.
  EXPECT_FALSE(PromptBootPassword(*engine, RecordStop));
  TypeLines({u"boss\r"});
  PromptSetupPassword(*engine, RecordStop);
  EXPECT_FALSE(stopped);
  EXPECT_EQ(engine->post().access_level, AccessLevel::kAdministrator);
}

// Uses the base fixture with no stored slots, so the variable does not exist. Setup entry grants
// the level without any key being queued.
TEST_F(PasswordTest, WithoutPasswordsSetupEntryGivesTheAdministrator) {
  EXPECT_EQ(GetPasswordStatus(*engine), 0u);
  EXPECT_FALSE(PromptBootPassword(*engine, RecordStop));
  PromptSetupPassword(*engine, RecordStop);
  EXPECT_EQ(engine->post().access_level, AccessLevel::kAdministrator);
}

}  // namespace
}  // namespace engine
