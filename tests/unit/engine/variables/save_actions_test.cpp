// Saving, discarding and loading defaults on a running engine, on the fake firmware.
#include "engine/variables/save_actions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/signals.h"
#include "engine/variables/user_defaults.h"
#include "tests/fake_uefi/firmware.h"
#include "tests/support/firmware_test.h"
#include "tests/support/hex.h"
#include "tests/unit/engine/forms/setup_data_builder.h"
#include "uefi/firmware.h"
#include "uefi/firmware_volume.h"

namespace engine {
namespace {

using test::Hex;
using test::kSetupGuid;

constexpr HookTable kNoHooks({});

// Counts how often a signal GUID is installed.
class SignalCount {
 public:
  // The event carries a pointer to this object, so the counter must stay where it was built. Build
  // it before the action under test, as installs made earlier are not counted.
  explicit SignalCount(const uefi::Guid& guid) {
    uefi::Boot().CreateEvent(uefi::kEvtNotifySignal, uefi::kTplCallback, &SignalCount::Notify, this, &event_);
    uefi::Boot().RegisterProtocolNotify(&guid, event_, &registration_);
  }
  // Closing the event stops notifications that would otherwise reach a destroyed counter.
  ~SignalCount() { uefi::Boot().CloseEvent(event_); }
  int count() const { return count_; }

 private:
  static void EFIAPI Notify(uefi::Event, void* context) { ++static_cast<SignalCount*>(context)->count_; }
  uefi::Event event_ = nullptr;
  void* registration_ = nullptr;
  int count_ = 0;
};

// Option lists, checks and callbacks as a test sets them up.
struct Neighbours : SaveNeighbours {
  struct Option {
    uint16_t number;
    uint32_t attributes;
  };
  // The engine addresses these by position, and SetOptionAttributes writes back into the list, so
  // a test can inspect it after a save.
  std::vector<Option> boot;
  std::vector<uint16_t> deleted;
  bool ready = false;
  bool block = false;
  // The reply to each question asked; false plays a user who cancels.
  bool answer = true;
  std::vector<SaveQuestion> asked;
  std::vector<uint32_t> all_callbacks;
  std::vector<uint32_t> default_callbacks;
  base::Status default_answer = base::kUnsupported;

  bool Ask(SaveQuestion question) override {
    asked.push_back(question);
    return answer;
  }
  bool NoSubmitBlocks() override { return block; }
  // Just the boot order can become ready. That is why the option accessors below can ignore their
  // kind and serve the boot list.
  bool OptionsReady(OrderKind kind) override { return kind == OrderKind::kBoot && ready; }
  size_t OptionCount(OrderKind) override { return boot.size(); }
  uint16_t OptionNumber(OrderKind, size_t i) override { return boot[i].number; }
  uint32_t OptionAttributes(OrderKind, size_t i) override { return boot[i].attributes; }
  void SetOptionAttributes(OrderKind, size_t i, uint32_t attributes) override { boot[i].attributes = attributes; }
  // In the bytes of an order variable this number reads fe ff.
  uint16_t Placeholder(OrderKind) override { return 0xFFFE; }
  size_t DeletedCount(OrderKind kind) override { return kind == OrderKind::kBoot ? deleted.size() : 0; }
  uint16_t DeletedNumber(OrderKind, size_t i) override { return deleted[i]; }
  // The engine calls this to drop its list of deleted options, so an empty list after a save shows
  // that they were dealt with.
  void ForgetDeleted(OrderKind kind) override {
    if (kind == OrderKind::kBoot) deleted.clear();
  }
  base::Status SaveLegacyDevOrder(CacheEntry&) override { return base::kSuccess; }
  base::Status ApplyDefaultLegacyDevOrder(const CacheEntry&, CacheEntry&) override { return base::kSuccess; }
  void RememberSelectedGroup() override {}
  void RestoreSelectedGroup() override {}
  void CallAllQuestionCallbacks(uint32_t action) override { all_callbacks.push_back(action); }
  // Just the action is recorded; the control is ignored.
  base::Status CallDefaultCallback(uint32_t control, uint32_t action) override {
    default_callbacks.push_back(action);
    return default_answer;
  }
};

class SaveActionsTest : public test::FirmwareTest {
 protected:
  void Start(test::SetupDataBuilder image) {
    // The image must be in the driver's file before Engine::Start runs. Variables that the engine
    // should know from the beginning have to be seeded before this point too.
    firmware.volume().AddFile(fake::kDriverFile, uefi::fv_file::kDriver,
                              {{uefi::section::kFreeformSubtypeGuid, image.Build()}});
    auto started = Engine::Start(kNoHooks, firmware.image());
    ASSERT_TRUE(started.ok());
    engine_ = std::move(*started);
    // The actions work on the running engine, so they can be built only after it exists, hence the
    // optional.
    actions_.emplace(*engine_, neighbours_);
  }
  void SetUp() override {
    // SetUp runs before a test calls Start, so the engine meets these values as already stored.
    // Setup is all zeros, which makes any edited byte easy to tell.
    firmware.variables().Seed(u"Setup", kSetupGuid, 7, std::vector<uint8_t>(452, 0));
    firmware.variables().Seed(u"Timeout", uefi::kGlobalVariableGuid, 7, {5, 0});
  }
  void TearDown() override {
    // The actions use the engine and the engine uses the firmware, so they are released in that
    // order before the base class takes the firmware down.
    actions_.reset();
    engine_.reset();
    test::FirmwareTest::TearDown();
  }
  void StartStandard() { Start(test::StandardBoardImage()); }

  // Reads the firmware's store directly, not the engine's cache. A missing variable gives an empty
  // vector, so index the result only when the variable is known to exist.
  std::vector<uint8_t> Stored(std::u16string_view name, const uefi::Guid& guid = kSetupGuid) {
    const auto* variable = firmware.variables().Find(name, guid);
    return variable != nullptr ? variable->data : std::vector<uint8_t>{};
  }
  // Changes the engine's cached copy and leaves the firmware's store alone. The index is the
  // variable's place in the image's list: 0 is Setup, 1 the language and 2 Timeout.
  void Edit(uint32_t index, uint32_t offset, std::vector<uint8_t> bytes) {
    ASSERT_TRUE(
        engine_->variables().SetCachedValue(index, offset, static_cast<uint32_t>(bytes.size()), bytes.data()).ok());
  }

  Neighbours neighbours_;
  std::unique_ptr<Engine> engine_;
  std::optional<SaveActions> actions_;
};

TEST_F(SaveActionsTest, EditsReachNvramOnlyWhenSaved) {
  StartStandard();
  SignalCount before(signal::kBeforeSave), after(signal::kAfterSave);
  Edit(0, 5, {0x42});
  Edit(2, 0, {9, 0});
  // The edit sits in the cache at this point, so the firmware still has the old byte.
  EXPECT_EQ(Stored(u"Setup")[5], 0);
  ASSERT_EQ(actions_->SaveChanges(), base::kSuccess);
  EXPECT_EQ(Stored(u"Setup")[5], 0x42);
  // Timeout is a 16-bit value stored low byte first, so 9 reads 09 00.
  EXPECT_EQ(Stored(u"Timeout", uefi::kGlobalVariableGuid), Hex("0900"));
  EXPECT_EQ(before.count(), 1);
  EXPECT_EQ(after.count(), 1);
}

TEST_F(SaveActionsTest, AFailedWriteIsReportedAndTheOthersAreStillWritten) {
  StartStandard();
  Edit(0, 5, {0x42});
  Edit(2, 0, {9, 0});
  // Setup comes before Timeout in the list, so its failure shows whether the save goes on to later
  // variables. The error is still what SaveChanges returns.
  firmware.variables().FailSetsOf(u"Setup", kSetupGuid, base::kDeviceError);
  EXPECT_EQ(actions_->SaveChanges(), base::kDeviceError);
  EXPECT_EQ(Stored(u"Setup")[5], 0);
  EXPECT_EQ(Stored(u"Timeout", uefi::kGlobalVariableGuid), Hex("0900")) << "the next variable is still saved";

  // A write-protected variable is no failure of the save.
  firmware.variables().FailSetsOf(u"Setup", kSetupGuid, base::kWriteProtected);
  EXPECT_EQ(actions_->SaveChanges(), base::kSuccess);
}

TEST_F(SaveActionsTest, ATrueNoSubmitCheckWritesNothing) {
  StartStandard();
  SignalCount before(signal::kBeforeSave);
  Edit(0, 5, {0x42});
  // The check comes before everything else in a save: no variable is written and not even the
  // signal that precedes a save goes out.
  neighbours_.block = true;
  EXPECT_EQ(actions_->SaveChanges(), base::kAborted);
  EXPECT_EQ(Stored(u"Setup")[5], 0);
  EXPECT_EQ(before.count(), 0);
  EXPECT_FALSE(actions_->SaveEngineValues(nullptr));
}

TEST_F(SaveActionsTest, SavingBeforeAResetMarksTheResetWordFirst) {
  test::SetupDataBuilder image = test::StandardBoardImage();
  // The standard image has no such variable, so it is added before the engine starts. Nothing
  // seeds it in the firmware, so the stored bytes below can come only from the save.
  image.AddVariable({u"ResetWord", kSetupGuid, 7, 2, variable_flag::kEfiVarStore, 0xF017});
  Start(std::move(image));
  actions_->reset_on_exit = true;
  ASSERT_EQ(actions_->SaveChanges(), base::kSuccess);
  // The word holds 1, low byte first.
  EXPECT_EQ(Stored(u"ResetWord"), Hex("0100"));
}

TEST_F(SaveActionsTest, BootOrderKeepsDisabledAndDeletedOptionsAsSuch) {
  test::SetupDataBuilder image = test::StandardBoardImage();
  image.AddVariable({u"IDESecDev", kSetupGuid, 2, 0}).AddVariable({u"BootOrder", uefi::kGlobalVariableGuid, 7, 0});
  for (uint16_t number : {1, 2, 3, 5}) {
    // A single digit is enough for the numbers used here; the pattern holds up to 9. Option 4 gets
    // no variable and exists just in the neighbours' list.
    const std::u16string name = u"Boot000" + std::u16string(1, static_cast<char16_t>(u'0' + number));
    // Each option starts with a 32-bit attributes word whose lowest bit means active. The checks
    // on byte 0 below read that bit.
    firmware.variables().Seed(name, uefi::kGlobalVariableGuid, 7, Hex("01000000 0400 4100 0000 7fff0400"));
  }
  firmware.variables().Seed(u"BootOrder", uefi::kGlobalVariableGuid, 7, Hex("0100 0200 0300"));
  Start(std::move(image));
  neighbours_.ready = true;
  // Options 1 to 3 are active and in the stored order. Option 4 is hidden and not in the order, so
  // it must not be mistaken for one that the user disabled.
  neighbours_.boot = {{1, 1}, {2, 1}, {3, 1}, {4, 0x9}};
  neighbours_.deleted = {5};
  SignalCount changed(signal::kBootOrderChanged);

  // Option 2 first, option 1 disabled (shown as the placeholder), option 3 kept last.
  Edit(var_index::kBootOrder, 0, Hex("0200 feff 0300"));
  // The edited order is 2, 0xFFFE, 3. Option 1 is the visible one missing from it, so it takes the
  // placeholder's slot and the stored order becomes 2, 1, 3.
  ASSERT_EQ(actions_->SaveChanges(), base::kSuccess);
  EXPECT_EQ(Stored(u"BootOrder", uefi::kGlobalVariableGuid), Hex("0200 0100 0300"))
      << "the disabled option under its own number, no placeholder";
  EXPECT_EQ(Stored(u"Boot0001", uefi::kGlobalVariableGuid)[0], 0) << "stored inactive";
  EXPECT_EQ(Stored(u"Boot0002", uefi::kGlobalVariableGuid)[0], 1);
  EXPECT_EQ(neighbours_.boot[3].attributes, 0x9u) << "a hidden option keeps its bits";
  EXPECT_EQ(firmware.variables().Find(u"Boot0005", uefi::kGlobalVariableGuid), nullptr) << "deleted for good";
  EXPECT_TRUE(neighbours_.deleted.empty());
  EXPECT_EQ(changed.count(), 1);

  // The same order again changes nothing that others must hear of.
  ASSERT_EQ(actions_->SaveChanges(), base::kSuccess);
  // The count stays at 1 because the signal follows a change of the order, not the save as such.
  EXPECT_EQ(changed.count(), 1);
}

TEST_F(SaveActionsTest, DiscardTakesBackTheStoredValuesAndTheSavedLanguage) {
  // Seeded before the start, so that the engine has a language to remember from entry.
  firmware.variables().Seed(u"PlatformLang", uefi::kGlobalVariableGuid, 7, {'e', 'n', '-', 'U', 'S', 0});
  StartStandard();
  SignalCount previous(signal::kPreviousValues);
  Edit(0, 5, {0x42});
  neighbours_.answer = false;
  // Cancelling must leave the edit in the cache, and the later checks show that it neither calls
  // the callbacks nor raises the signal.
  EXPECT_EQ(actions_->ReloadSavedValues(true), base::kAborted);
  EXPECT_EQ((*engine_->variables().current())[0].data[5], 0x42) << "a cancelled question changes nothing";

  neighbours_.answer = true;
  actions_->reset_on_exit = true;
  ASSERT_EQ(actions_->ReloadSavedValues(true), base::kSuccess);
  EXPECT_EQ((*engine_->variables().current())[0].data[5], 0);
  EXPECT_FALSE(actions_->reset_on_exit) << "nothing was saved";
  // The list holds exactly one action although the reload was tried twice, so the cancelled
  // attempt called nothing.
  EXPECT_EQ(neighbours_.all_callbacks, std::vector<uint32_t>{callback_action::kRetrieve});
  EXPECT_EQ(previous.count(), 1);

  // A language saved since entry is the one a discard goes back to.
  firmware.variables().Seed(u"PlatformLang", uefi::kGlobalVariableGuid, 7, {'f', 'r', '-', 'F', 'R', 0});
  // The firmware's variable was changed behind the engine's back. The refresh brings "fr-FR" into
  // the cache, and the save then makes it the language to return to.
  ASSERT_TRUE(engine_->variables().RefreshCachedVariable(var_index::kLanguage).ok());
  ASSERT_EQ(actions_->SaveChanges(), base::kSuccess);
  // Set by hand, to tell the reload that values were saved since entry. Without it, the reload
  // above cleared reset_on_exit.
  actions_->values_saved = true;
  actions_->reset_on_exit = true;
  // Stands for a language switched after the save; the discard has to write "fr-FR" back over it.
  firmware.variables().Seed(u"PlatformLang", uefi::kGlobalVariableGuid, 7, {'d', 'e', '-', 'D', 'E', 0});
  ASSERT_EQ(actions_->ReloadSavedValues(false), base::kSuccess);
  EXPECT_EQ(Stored(u"PlatformLang", uefi::kGlobalVariableGuid), (std::vector<uint8_t>{'f', 'r', '-', 'F', 'R', 0}));
  EXPECT_TRUE(actions_->reset_on_exit) << "a save since entry keeps the reset";
}

TEST_F(SaveActionsTest, UserDefaultsRoundTripAndSkipWhatNoLongerFits) {
  StartStandard();
  Edit(0, 7, {0x77});
  // The list is taken from the cache, so the byte 0x77 is included although it was never saved to
  // Setup itself.
  actions_->StoreUserDefaults();
  const std::vector<uint8_t> list = Stored(u"UserDefaults");
  ASSERT_GE(list.size(), 4u);
  bool has_setup = false;
  ASSERT_TRUE(ForEachUserDefault(list, [&](const UserDefault& record) {
                if (record.name == u"Setup") has_setup = record.data.size() == 452 && record.data[7] == 0x77;
                // The list must not contain its own variable, or each store would nest the
                // previous list inside the new one.
                EXPECT_NE(record.index, var_index::kUserDefaults);
              }).ok());
  EXPECT_TRUE(has_setup);

  // Another value in the cache makes sure that the 0x77 found below came from the list.
  Edit(0, 7, {0x11});
  // Cleared, so that the true below must come from applying the defaults.
  actions_->reset_on_exit = false;
  actions_->ApplyUserDefaults();
  EXPECT_EQ((*engine_->variables().current())[0].data[7], 0x77);
  EXPECT_TRUE(actions_->reset_on_exit);
}

TEST_F(SaveActionsTest, DefaultsReachTheControlsBytesAndLeaveTheLanguageAlone) {
  test::SetupDataBuilder image = test::StandardBoardImage();
  test::SetupDataBuilder::Page root, page;
  image.AddPage(root).AddPage(page);
  Start(std::move(image));
  // ONE_OF of one byte at offset 5 of Setup, and one of two bytes at offset 0 of the language (never defaulted).
  static const auto kSetupByte = Hex("0591 0100 0100 2100 0000 0500 00 00 000201 2902");
  // These bytes are static because SetQuestion is given a pointer into them, so they outlive the
  // controls built on them.
  static const auto kLanguage = Hex("0591 0100 0100 2200 0000 0000 00 01 000201 2902");
  FormTables& tables = engine_->tables();
  for (const auto* code : {&kSetupByte, &kLanguage}) {
    FormControl control = *FormControl::Blank(0, 0);
    control.set_package(*code);
    control.SetQuestion(code->data());
    control.record().hii_handle = 0x77;
    control.record().kind = EngineKind::kOneOf;
    // The address tells which of the two opcodes is being handled and so which variable the
    // control belongs to.
    control.record().variable_index = code == &kSetupByte ? 0 : var_index::kLanguage;
    // The control has to be in the table first, because the page refers to it by the index that
    // Append returns.
    const uint32_t index = static_cast<uint32_t>(*tables.live().controls.Append(std::move(control)));
    // The page and its controls get the same made-up handle, so that they belong to one formset.
    tables.live().pages[1].record().hii_handle = 0x77;
    ASSERT_TRUE(tables.live().pages[1].AppendControl(index).ok());
  }
  ASSERT_TRUE(engine_->variables().BuildDefaultsCaches().ok());
  VariableCache& standard = *engine_->variables().standard();
  uint8_t value = 9;
  // Offsets 5 and 6 both get a default of 9, but the control covers offset 5 alone. Byte 6
  // therefore shows whether bytes without a control are copied.
  ASSERT_TRUE(engine_->variables().AccessCachedValue(Access::kWrite, standard, 0, 5, 1, &value).ok());
  ASSERT_TRUE(engine_->variables().AccessCachedValue(Access::kWrite, standard, 0, 6, 1, &value).ok());
  // A copy is needed, since the cache entry itself could change when the defaults are applied.
  const std::vector<uint8_t> language_before(
      (*engine_->variables().current())[1].data.data(),
      (*engine_->variables().current())[1].data.data() + (*engine_->variables().current())[1].data.size());
  uint8_t fr[2] = {'f', 'r'};
  // The language gets a default that differs from its current value; otherwise skipping it and
  // loading it would look the same.
  ASSERT_TRUE(engine_->variables().AccessCachedValue(Access::kWrite, standard, 1, 0, 2, fr).ok());
  SignalCount loaded(signal::kDefaultsLoaded);

  neighbours_.answer = false;
  actions_->ApplyDefaults(standard, &save_question::kStandardDefaults);
  EXPECT_EQ((*engine_->variables().current())[0].data[5], 0) << "a cancelled question loads nothing";

  neighbours_.answer = true;
  actions_->ApplyDefaults(standard, &save_question::kStandardDefaults);
  const CacheEntry& setup = (*engine_->variables().current())[0];
  EXPECT_EQ(setup.data[5], 9);
  EXPECT_EQ(setup.data[6], 0) << "only the bytes a control covers";
  const CacheEntry& language = (*engine_->variables().current())[1];
  EXPECT_EQ(std::vector<uint8_t>(language.data.data(), language.data.data() + language.data.size()), language_before);
  EXPECT_TRUE(actions_->reset_on_exit);
  EXPECT_EQ(loaded.count(), 1);
  EXPECT_TRUE(neighbours_.default_callbacks.empty()) << "no control asked for a callback";
}

TEST(UserDefaults, RefusesRecordsThatRunPastTheList) {
  base::Buffer list;
  ASSERT_TRUE(AppendUserDefault(list, 0, kSetupGuid, u"Setup", Hex("0102")).ok());
  // The name field is 80 bytes, or 40 UTF-16 units, so 40 characters leave no room for the
  // terminator. The count of 1 below shows that the refused record left no trace in the list.
  EXPECT_EQ(AppendUserDefault(list, 0, kSetupGuid, std::u16string(40, u'x'), Hex("01")), base::kInvalidParameter);
  std::vector<uint8_t> bytes(list.data(), list.data() + list.size());
  int seen = 0;
  EXPECT_TRUE(ForEachUserDefault(bytes, [&](const UserDefault&) { ++seen; }).ok());
  EXPECT_EQ(seen, 1);
  // The first byte of the list is its record count. A cut of 1 takes the last data byte, a cut of
  // 60 reaches past the two data bytes into the record's header, and a count of 2 asks for a
  // record that isn't there.
  const struct {
    const char* what;
    size_t cut;
    uint8_t count;
  } cases[] = {{"data cut short", 1, 1}, {"header cut short", 60, 1}, {"count beyond the records", 0, 2}};
  for (const auto& c : cases) {
    std::vector<uint8_t> damaged(bytes.begin(), bytes.end() - static_cast<ptrdiff_t>(c.cut));
    damaged[0] = c.count;
    EXPECT_EQ(ForEachUserDefault(damaged, [](const UserDefault&) {}), base::kVolumeCorrupted) << c.what;
  }
  // A name field without a terminator.
  std::fill(bytes.begin() + 4 + 22, bytes.begin() + 4 + 102, 0x41);
  // The whole name field is now 0x41 and has no zero unit, so the reader has to stop at the end of
  // the field instead of running on into the data.
  EXPECT_EQ(ForEachUserDefault(bytes, [](const UserDefault&) {}), base::kVolumeCorrupted);
}

}  // namespace
}  // namespace engine
