/*
 * Drives the plain control, the key binding and the click region against an engine that the
 * fixture has started. The tests fill a setup record or initialise an object directly, call it,
 * and read its state back. For the two input objects, SetAction leaves one action pending in an
 * ActionSource and HandleAction is then offered that source. An accepted action is consumed and
 * reported to the Recorder; a refused one must stay pending.
 */
#include <gtest/gtest.h>

#include "engine/objects/action_source.h"
#include "engine/objects/base_control.h"
#include "engine/objects/click_region_object.h"
#include "engine/objects/key_binding_object.h"
#include "tests/unit/engine/objects/object_fixture.h"

namespace engine {
namespace {

using test_objects::ObjectTest;

// Returns a record that Initialize accepts, so a test can spoil one field and know which one
// caused the refusal. Acceptance depends on the kParsed flag and a non-zero question.
SetupControl ParsedControl() {
  SetupControl record{};
  record.hii_handle = 0x1234;
  record.variable_index = 3;
  record.question_id = 0x77;
  record.kind = EngineKind::kOneOf;
  record.flags = control_flag::kParsed | control_flag::kCallback;
  record.question = 0x1000;
  record.condition = 0x2000;
  return record;
}

// A focusable control whose conditions the test sets.
class ConditionedControl : public BaseControl {
 public:
  ConditionedControl(Engine& engine, ConditionCode conditions) : BaseControl(engine), conditions_(conditions) {}
  // The base SetFocus answers kUnsupported, so this override is the way for a test to reach the
  // base class's condition check.
  base::Result<void> SetFocus(bool take) override { return TakeFocusUnlessConditioned(take, conditions_); }

 private:
  ConditionCode conditions_;
};

// Keeps bare pointers to the object and the record, so both must outlive the checks that compare
// them.
struct Recorder : ObjectListener {
  void OnObjectResult(EngineObject& object, const CallbackRecord* record) override {
    ++reports;
    last_object = &object;
    last_record = record;
  }
  int reports = 0;
  EngineObject* last_object = nullptr;
  const CallbackRecord* last_record = nullptr;
};

TEST_F(ObjectTest, AControlTakesOnlyAParsedRecordWithAnOpcode) {
  SetupControl no_opcode = ParsedControl();
  no_opcode.question = 0;
  SetupControl unparsed = ParsedControl();
  unparsed.flags &= ~control_flag::kParsed;
  for (const SetupControl& record : {no_opcode, unparsed}) {
    BaseControl control(*engine);
    EXPECT_EQ(control.Initialize(record).status(), base::kUnsupported);
    // Both spoiled records carry the handle 0x1234, so a zero here shows that a refused record was
    // not copied into the control, not even in part.
    EXPECT_EQ(control.control().hii_handle, 0u);
  }

  base::Result<std::unique_ptr<BaseControl>> made = CreateObject<BaseControl>(*engine);
  ASSERT_TRUE(made.ok());
  BaseControl& control = **made;
  ASSERT_TRUE(control.Initialize(ParsedControl()).ok());
  EXPECT_EQ(control.control().question_id, 0x77);
  EXPECT_EQ(control.control().condition, 0x2000u);
  EXPECT_EQ(control.control().kind, EngineKind::kOneOf);
}

TEST_F(ObjectTest, TheBaseControlPlacesAndColoursButNeverFocusesOrMeasures) {
  BaseControl control(*engine);
  ASSERT_TRUE(control.SetPosition(4, 7).ok());
  ASSERT_TRUE(control.SetDimensions(30, 2).ok());
  EXPECT_EQ(control.column(), 4);
  EXPECT_EQ(control.row(), 7);
  EXPECT_EQ(control.width(), 30);
  EXPECT_EQ(control.height(), 2);

  // A zero argument means that half of the attribute is kept, so black cannot be set through a
  // zero here.
  ASSERT_TRUE(control.SetAttributes(0x0F, 0x10).ok());
  ASSERT_TRUE(control.SetAttributes(0, 0x20).ok());  // the foreground stays
  EXPECT_EQ(control.foreground(), 0x0F);
  EXPECT_EQ(control.background(), 0x20);
  ASSERT_TRUE(control.SetAttributes(0x07, 0).ok());  // the background stays
  // The background is held already shifted into the high nibble, so the halves combine by OR: 0x07
  // | 0x20 = 0x27.
  EXPECT_EQ(control.attribute(), 0x27);

  EXPECT_EQ(control.SetFocus(true).status(), base::kUnsupported);
  EXPECT_FALSE(control.focused());
  EXPECT_EQ(control.GetControlHeight(std::nullopt).status(), base::kUnsupported);
  EXPECT_TRUE(control.Draw().ok());
}

TEST_F(ObjectTest, AnyConditionRefusesTheFocus) {
  const struct {
    ConditionCode conditions;
    bool takes;
  } cases[] = {
      {ConditionCode::kNone, true},       {ConditionCode::kSuppressed, false},   {ConditionCode::kHidden, false},
      {ConditionCode::kGreyedOut, false}, {ConditionCode::kInconsistent, false}, {ConditionCode::kNoSubmit, false},
  };
  // A new control for each case, so that focus gained under one condition cannot leak into the
  // next.
  for (const auto& c : cases) {
    ConditionedControl control(*engine, c.conditions);
    EXPECT_EQ(control.SetFocus(true).ok(), c.takes) << int(c.conditions);
    EXPECT_EQ(control.focused(), c.takes) << int(c.conditions);
    // Giving the focus up is never refused.
    EXPECT_TRUE(control.SetFocus(false).ok());
    // For the refused cases this also shows that giving up a focus that was not held succeeds and
    // changes nothing.
    EXPECT_FALSE(control.focused());
  }
}

TEST_F(ObjectTest, AKeyBindingTakesItsKeyUnderItsShiftMask) {
  KeyBindingObject binding(*engine);
  // The mask names both control keys, yet either one is enough: the left-only and right-only cases
  // are taken, and the case with neither is refused. The character and the scan code must both
  // match, so scan code 1 with the right character fails.
  ASSERT_TRUE(
      binding.Initialize({0, u's', uefi::kShiftStateValid | uefi::kLeftControlPressed | uefi::kRightControlPressed, 5})
          .ok());
  Recorder recorder;
  // Registered by address. The test expects that same pointer back in the report, so the cookie
  // has to live as long as the binding may report.
  CallbackRecord cookie = PageChosen{9};
  ASSERT_TRUE(binding.SetCallback(&recorder, &cookie).ok());

  base::Result<std::unique_ptr<ActionSource>> source = ActionSource::Create();
  ASSERT_TRUE(source.ok());
  const struct {
    const char* what;
    ActionRecord action;
    bool taken;
  } cases[] = {
      {"left control", KeyRecord{0, u's', uefi::kShiftStateValid | uefi::kLeftControlPressed, 0, {}}, true},
      {"right control", KeyRecord{0, u's', uefi::kShiftStateValid | uefi::kRightControlPressed, 0, {}}, true},
      {"no control", KeyRecord{0, u's', uefi::kShiftStateValid, 0, {}}, false},
      {"other character", KeyRecord{0, u'd', uefi::kShiftStateValid | uefi::kLeftControlPressed, 0, {}}, false},
      {"a scan code too", KeyRecord{1, u's', uefi::kShiftStateValid | uefi::kLeftControlPressed, 0, {}}, false},
      {"ticks", TimerTicks{1}, false},
      {"pointer", MouseRecord{1, 1, 4}, false},
  };
  for (const auto& c : cases) {
    // Clears the count and pointers of the previous case. The binding holds the recorder's
    // address, which the assignment leaves unchanged, so the callback stays registered.
    recorder = {};
    (*source)->SetAction(c.action);
    EXPECT_EQ(binding.HandleAction(**source).ok(), c.taken) << c.what;
    EXPECT_EQ(recorder.reports, c.taken ? 1 : 0) << c.what;
    // A refused action has to stay pending so that another object can still be offered it; a taken
    // one must not be handled twice.
    EXPECT_EQ((*source)->has_pending(), !c.taken) << c.what;
    if (c.taken) {
      EXPECT_EQ(recorder.last_object, &binding);
      EXPECT_EQ(recorder.last_record, &cookie);
    }
  }
}

struct FrontEnd : ClickTarget {
  bool ShowsVisiblePage() const override { return shows; }
  bool shows = true;
};

TEST_F(ObjectTest, AClickRegionTakesClicksInsideItWhileAPageShows) {
  FrontEnd front_end;
  ClickRegionObject region(*engine, &front_end);
  // The order is left column, top row, right column, bottom row, with all edges inside the region:
  // row 6, column 19 is taken, while row 7 or column 20 is outside. The mouse record puts the row
  // first instead.
  ASSERT_TRUE(region.Initialize({10, 5, 19, 6, 42}).ok());
  Recorder recorder;
  ASSERT_TRUE(region.SetCallback(&recorder, nullptr).ok());
  base::Result<std::unique_ptr<ActionSource>> source = ActionSource::Create();
  ASSERT_TRUE(source.ok());

  const struct {
    uint32_t row;
    uint32_t column;
    bool taken;
  } cases[] = {{5, 10, true}, {6, 19, true}, {4, 10, false}, {7, 15, false}, {5, 9, false}, {6, 20, false}};
  for (const auto& c : cases) {
    (*source)->SetAction(MouseRecord{c.row, c.column, 4});
    EXPECT_EQ(region.HandleAction(**source).ok(), c.taken) << c.row << "," << c.column;
    EXPECT_EQ((*source)->has_pending(), !c.taken);
  }
  // The recorder is not reset between these cases, so the total is the two clicks that were
  // inside.
  EXPECT_EQ(recorder.reports, 2);

  // The next click repeats row 5, column 10, which was taken above, so the hidden page alone
  // explains the refusal.
  front_end.shows = false;
  (*source)->SetAction(MouseRecord{5, 10, 4});
  EXPECT_FALSE(region.HandleAction(**source).ok());
  // Without a target there is no page to ask about, and the click is refused although this region
  // covers it. The click is the one the first region has just left pending.
  ClickRegionObject orphan(*engine, nullptr);
  ASSERT_TRUE(orphan.Initialize({0, 0, 99, 30, 0}).ok());
  EXPECT_FALSE(orphan.HandleAction(**source).ok());
  (*source)->SetAction(KeyRecord{0, u'\r', 0, 0, {}});
  // The page shows again, so the refusal below comes from the action being a key and not from
  // visibility.
  front_end.shows = true;
  EXPECT_FALSE(region.HandleAction(**source).ok());
}

}  // namespace
}  // namespace engine
