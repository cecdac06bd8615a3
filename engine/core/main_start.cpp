// The boot phase as a list of named steps. Each step returns the one that follows; the loop between booting and
// setup is the way the steps point back to each other.
#include "engine/core/main_start.h"

#include "base/list.h"
#include "base/scope.h"
#include "engine/boot/boot_flow.h"
#include "engine/boot/boot_state.h"
#include "engine/boot/boot_variables.h"
#include "engine/boot/launch.h"
#include "engine/boot/legacy_boot.h"
#include "engine/boot/legacy_groups.h"
#include "engine/core/engine.h"
#include "engine/core/setup_front_end.h"
#include "engine/core/signals.h"
#include "engine/forms/engine_forms.h"
#include "engine/post/boot_logo_table.h"
#include "engine/post/firmware_version.h"
#include "engine/post/post_screen.h"
#include "engine/support/status_report.h"
#include "engine/support/variable_read.h"
#include "engine/text/timer_event.h"
#include "protocols/boot_phase.h"
#include "uefi/firmware.h"
#include "uefi/hardware.h"
#include "uefi/text_console.h"

namespace engine {

using base::Buffer;
using base::Result;
using base::Status;

namespace {

constexpr uint16_t kDefaultTimeoutSeconds = 10;
constexpr uint16_t kLongestTimeoutTenths = 0xFFFE;
constexpr uint64_t kTenth = 1'000'000;  // 100 ns units
constexpr uint64_t kKeyboardTimerPeriod = 1'000'000;
constexpr uint16_t kKeyboardStatusPort = 0x64;
constexpr uint16_t kPostCodePort = 0x80;
constexpr uint8_t kOutputBufferFull = 0x01;
constexpr uint32_t kSetupEntryProgress = 0x03050007;
constexpr size_t kSetupBytesRead = 452;
constexpr size_t kCmosCheckEnable = 4;
constexpr size_t kCmosCheckMode = 5;
constexpr size_t kCmosDecisionMode = 363;
constexpr size_t kCmosDecisionEnable = 364;
constexpr uefi::EfiStatus kCmosEnterSetup = 0x88000001;

enum class Step {
  kCountCall,
  kReadFlashRequest,
  kPrepareScreen,
  kKeyboardCheck,
  kBuildLists,
  kReadTimeout,
  kFirstHotKeys,
  kPendingBootFlow,
  kCmosCheck,
  kRunBootFlow,
  kStopFlowCheck,
  kPostWait,
  kAfterWait,
  kSetupDecision,
  kNestedReturn,
  kStayInSetup,
  kPrepareBoot,
  kBootNext,
  kBootOrder,
  kNothingToBoot,
  kDone,
};

// A legacy option boots when its group is sound and starts with an enabled device (what setup shows counts).
bool LegacyGroupBootable(Engine& engine, const BootOptionRecord& record) {
  Result<base::Buffer> order = engine.variables().ReadVariableCachedFirst(var_index::kLegacyDevOrder);
  if (!order.ok()) return false;
  Result<LegacyGroup> group = ReadLegacyGroup(order->span(), record.group_offset);
  return group.ok() && group->count > 0 && (group->word(0) & kDisabledDeviceMark) == 0;
}

uint64_t CheckHotKeysHook(Engine& engine, uint64_t a, uint64_t b) { return CheckPostHotKeys(engine, a, b); }

void RunHotKeyHook(Engine& engine) { engine.hooks().Call(engine, Hook::kPostHotKeys, &CheckHotKeysHook); }

void EFIAPI OnKeyboardTimer(uefi::Event, void*) {
  if (Engine* engine = Engine::Installed()) RunHotKeyHook(*engine);
}

template <typename T>
T ReadSmallVariable(const char16_t* name, const uefi::Guid& guid, bool* found = nullptr) {
  T value{};
  uint64_t size = sizeof value;
  const bool ok = uefi::Runtime().GetVariable(name, &guid, nullptr, &size, &value) == 0;
  if (found != nullptr) *found = ok;
  return ok ? value : T{};
}

class BootPhase {
 public:
  explicit BootPhase(Engine& engine) : engine_(engine), post_(engine.post()) {}

  Status Run() {
    Step step = Step::kCountCall;
    while (step != Step::kDone) step = Do(step);
    return result_;
  }

 private:
  Step Do(Step step) {
    switch (step) {
      case Step::kCountCall:
        return CountCall();
      case Step::kReadFlashRequest:
        return ReadFlashRequest();
      case Step::kPrepareScreen:
        return PrepareScreen();
      case Step::kKeyboardCheck:
        return KeyboardCheck();
      case Step::kBuildLists:
        return BuildLists();
      case Step::kReadTimeout:
        return ReadTimeout();
      case Step::kFirstHotKeys:
        return FirstHotKeys();
      case Step::kPendingBootFlow:
        return PendingBootFlow();
      case Step::kCmosCheck:
        return CmosCheck();
      case Step::kRunBootFlow:
        return RunBootFlow();
      case Step::kStopFlowCheck:
        return StopFlowCheck();
      case Step::kPostWait:
        return PostWait();
      case Step::kAfterWait:
        return AfterWait();
      case Step::kSetupDecision:
        return SetupDecision();
      case Step::kNestedReturn:
        return NestedReturn();
      case Step::kStayInSetup:
        return StayInSetup();
      case Step::kPrepareBoot:
        return PrepareBoot();
      case Step::kBootNext:
        return BootNext();
      case Step::kBootOrder:
        return BootOrder();
      case Step::kNothingToBoot:
        return NothingToBoot();
      case Step::kDone:
        return Step::kDone;
    }
    return Step::kDone;
  }

  Step Finish(Status status) {
    result_ = status;
    return Step::kDone;
  }

  // A call made from inside setup only enters setup again.
  Step CountCall() {
    ++post_.main_start_depth;
    if (post_.main_start_depth != 1) {
      setup_wanted_ = true;
      return Step::kSetupDecision;
    }
    return Step::kReadFlashRequest;
  }

  Step ReadFlashRequest() {
    if (ReadSmallVariable<uint8_t>(u"EnterQvUpdate", kEnterQvUpdateGuid) == 1) {
      post_.pending_boot_flow = boot_flow::kFlashTool;
    }
    return Step::kPrepareScreen;
  }

  Step PrepareScreen() {
    engine_.hooks().Call(engine_, Hook::kMainStartBegins, nullptr);
    // The console watch sets up the POST screen and its hot keys once every console is there; without them it is
    // set up here.
    if (engine_.console_control() == nullptr) InitPostScreen(engine_);
    if (engine_.console_control() == nullptr || engine_.boot().hot_keys.entries().empty()) {
      engine_.boot().hot_keys.Prepare();
    }
    if (!engine_.variables().has_current()) engine_.variables().LoadVariableCache(Defaults::kCurrent);
    engine_.boot().hot_keys.StopTimer();
    return Step::kKeyboardCheck;
  }

  // A key that was already waiting in the keyboard controller when a stopped boot flow resumes gets a second.
  Step KeyboardCheck() {
    if (post_.setup_requested != 0 || ReadBootFlowVariable() != boot_flow::kStop) return Step::kBuildLists;
    if ((uefi::Hardware().In8(kKeyboardStatusPort) & kOutputBufferFull) == 0) return Step::kBuildLists;
    Result<uefi::Event> timer = StartTimerEvent(&OnKeyboardTimer, nullptr, uefi::TimerDelay::kPeriodic,
                                                kKeyboardTimerPeriod, uefi::kTplCallback);
    uefi::Hardware().Out8(kPostCodePort, uefi::Hardware().In8(kKeyboardStatusPort));
    uefi::Boot().Stall(1'000'000);
    RunHotKeyHook(engine_);
    if (timer.ok()) uefi::Boot().CloseEvent(*timer);
    return Step::kBuildLists;
  }

  Step BuildLists() {
    const uefi::Tpl raised = uefi::Boot().RaiseTPL(uefi::kTplHighLevel);
    (void)raised;
    uefi::Boot().RestoreTPL(uefi::kTplApplication);
    BootState& boot = engine_.boot();
    const Status listed = boot.options.Enumerate(engine_, boot.hot_keys);
    DebugLine(u"Boot: %d boot options, %d driver options, %d hot keys (%r)\n", boot.options.boot().size(),
              boot.options.drivers().size(), boot.hot_keys.entries().size(), listed.raw());
    engine_.InitLanguages();
    // The title strings of the text front end are formatted by that front end, which this driver does not run.
    post_.state = PostState::kPostWait;
    return Step::kReadTimeout;
  }

  Step ReadTimeout() {
    Result<Buffer> stored = engine_.variables().ReadVariableByIndex(var_index::kTimeout);
    uint16_t seconds = kDefaultTimeoutSeconds;
    if (stored.ok() && stored->size() >= 2) {
      seconds = static_cast<uint16_t>((*stored)[0] | ((*stored)[1] << 8));
    } else {
      const uint16_t value = kDefaultTimeoutSeconds;
      engine_.variables().WriteVariableByIndex(var_index::kTimeout, base::BytesOf(value));
    }
    tenths_ = TimeoutTenths(seconds);
    DebugLine(u"Boot: timeout %d tenths\n", tenths_);
    return Step::kFirstHotKeys;
  }

  Step FirstHotKeys() {
    RunHotKeyHook(engine_);
    return Step::kPendingBootFlow;
  }

  Step PendingBootFlow() {
    if (post_.pending_boot_flow == 0 && post_.setup_requested != 1) return Step::kCmosCheck;
    bool found = false;
    const uint32_t stored = ReadSmallVariable<uint32_t>(u"BootFlow", kBootFlowGuid, &found);
    if (found && stored == boot_flow::kStop) {
      if (post_.pending_boot_flow != boot_flow::kStop || post_.setup_requested == 1) {
        ClearBootFlow(engine_);
        return Finish(base::kUnsupported);
      }
      post_.pending_boot_flow = 0;
    } else if (found && stored != 0) {
      post_.pending_boot_flow = 0;
    } else {
      WriteBootFlow(post_.pending_boot_flow);
    }
    return Step::kCmosCheck;
  }

  Step CmosCheck() {
    uint8_t fail_flag[2] = {};
    uint64_t flag_size = sizeof fail_flag;
    uefi::Runtime().GetVariable(u"CMOSfailflag", &kCmosFailFlagGuid, nullptr, &flag_size, fail_flag);
    SignalGuidEvent(signal::kBeforeCmosChecks);
    Result<protocols::CmosCheck*> check = uefi::LocateProtocol<protocols::CmosCheck>();
    if (!check.ok()) return Step::kRunBootFlow;
    protocols::CmosCheck& cmos = **check;

    uint8_t setup[kSetupBytesRead] = {};
    bool setup_read = false;
    if (ReadBootFlowVariable() == boot_flow::kStop) {
      uint64_t size = sizeof setup;
      setup_read = uefi::Runtime().GetVariable(u"Setup", &kSetupGuid, nullptr, &size, setup) == 0;
      if (setup_read && setup[kCmosCheckEnable] != 0 && setup[kCmosCheckMode] != 2) cmos.RunCheck();
      cmos.fault_found = 0;
    } else {
      cmos.RunCheck();
    }
    if (!setup_read) {
      for (uint8_t& byte : setup) byte = 0;
    }
    Result<protocols::CmosDecision*> decision = uefi::LocateProtocol<protocols::CmosDecision>();
    if (decision.ok() && (*decision)->Decide(&cmos) == 0) {
      if (cmos.fault_found == 1 || cmos.decision_wanted == 1 ||
          (setup[kCmosDecisionEnable] == 1 && setup[kCmosDecisionMode] == 11)) {
        ClearGraphicsScreen(engine_);
        ClearLogoStatus(engine_);
        uint8_t answer = 0;
        const uefi::EfiStatus asked = cmos.AskUser(&answer);
        DebugLine(u"Boot: CMOS decision %r, answer %d\n", asked, answer);
        if (asked == kCmosEnterSetup || answer == 1) {
          post_.setup_requested = 1;
          post_.pending_boot_flow = 0;
          WriteBootFlow(0);
        }
        uint64_t size = sizeof fail_flag;
        if (uefi::Runtime().GetVariable(u"CMOSfailflag", &kCmosFailFlagGuid, nullptr, &size, fail_flag) == 0 &&
            fail_flag[1] == 1) {
          fail_flag[1] = 0;
          uefi::Runtime().SetVariable(u"CMOSfailflag", &kCmosFailFlagGuid, var_attr::kOrder, sizeof fail_flag,
                                      fail_flag);
        }
      }
    }
    return Step::kRunBootFlow;
  }

  Step RunBootFlow() {
    const Status flow = RunBootFlowEntry(engine_);
    if (flow == base::kUnsupported) {
      tenths_ = kWaitForEver;
      post_.flags.stay_in_setup = 1;
    } else if (flow == base::kNotStarted) {
      tenths_ = 0;
    }
    return Step::kStopFlowCheck;
  }

  Step StopFlowCheck() {
    if (post_.pending_boot_flow == boot_flow::kStop) {
      if (post_.access_level == AccessLevel::kNoPassword && (UserPasswordSet())) {
        ClearBootFlow(engine_);
        return Finish(base::kUnsupported);
      }
    } else {
      post_.pending_boot_flow = 0;
    }
    return Step::kPostWait;
  }

  bool UserPasswordSet() {
    Result<Buffer> settings = engine_.variables().ReadVariableCachedFirst(var_index::kEngineSettings);
    if (!settings.ok() || settings->size() != kEngineSettingsSize) return false;
    for (size_t i = 0; i < kPasswordSlotBytes / 2; ++i) {
      if ((*settings)[i] != 0) return true;
    }
    return false;
  }

  Step PostWait() {
    uint8_t stop = 0;
    uefi::Event timer = nullptr;
    if (tenths_ == 0) {
      stop = 1;
    } else if (tenths_ != kWaitForEver) {
      Result<uefi::Event> started = StartTimerEvent(&SetFlagNotify, &stop, uefi::TimerDelay::kRelative,
                                                    uint64_t{tenths_} * kTenth, uefi::kTplCallback);
      if (started.ok()) timer = *started;
    }
    SignalGuidEvent(signal::kPostWaitBegins);
    // A timeout of 0 still gives the keys already typed one look.
    do {
      if (post_.setup_requested != 0 || post_.pending_boot_flow != 0) break;
      RunHotKeyHook(engine_);
      engine_.hooks().Call(engine_, Hook::kPostWaitRound, nullptr);
    } while (*static_cast<volatile uint8_t*>(&stop) == 0);
    SignalGuidEvent(signal::kPostWaitEnded);
    CloseEventAndClear(timer);
    DebugLine(u"Boot: POST wait ended, setup %d, boot flow %x\n", post_.setup_requested, post_.pending_boot_flow);
    return Step::kAfterWait;
  }

  Step AfterWait() {
    if (post_.flags.stay_in_setup == 0 && post_.pending_boot_flow != 0) {
      WriteBootFlow(post_.pending_boot_flow);
      RunBootFlowEntry(engine_);
    }
    setup_wanted_ = post_.setup_requested != 0;
    return Step::kSetupDecision;
  }

  Step SetupDecision() {
    const bool enter = setup_wanted_ && post_.access_level != AccessLevel::kUser;
    setup_status_ = base::kUnsupported;
    if (enter) {
      post_.flags.post_messages_enabled = 0;
      post_.flags.setup_running = 1;
      if (post_.state != PostState::kBootMenuRequested) post_.state = PostState::kEnteringSetup;
      if (uefi::SimpleTextInput* in = uefi::Fw().system->ConIn) in->Reset(in, 0);
      setup_status_ = EnterSetup(engine_);
      SignalGuidEvent(signal::kSetupReturned);
      post_.flags.setup_running = 0;
      post_.flags.post_messages_enabled = 1;
    }
    setup_wanted_ = false;
    return Step::kNestedReturn;
  }

  Step NestedReturn() {
    if (post_.main_start_depth != 1) {
      --post_.main_start_depth;
      return Finish(setup_status_);
    }
    return Step::kStayInSetup;
  }

  Step StayInSetup() {
    if (post_.flags.stay_in_setup != 0) {
      // At the user level setup is refused: the system rests here rather than booting against the boot flow.
      if (post_.access_level == AccessLevel::kUser) return Finish(base::kAccessDenied);
      setup_wanted_ = true;
      return Step::kSetupDecision;
    }
    return Step::kPrepareBoot;
  }

  Step PrepareBoot() {
    Result<Buffer> settings = engine_.variables().ReadVariableCachedFirst(var_index::kEngineSettings);
    if (!settings.ok() || settings->size() < kEngineSettingsSize) {
      const Status restored = engine_.variables().RestoreEngineDefaults();
      return Finish(engine_.Unload(restored));
    }
    post_.state = PostState::kBooting;
    engine_.hooks().Call(engine_, Hook::kBeforeBoot, nullptr);
    return Step::kBootNext;
  }

  Step BootNext() {
    uint16_t next = 0;
    uint64_t size = sizeof next;
    uint8_t probe[4];
    uint64_t probe_size = sizeof probe;
    // Only a value of exactly two bytes is a BootNext; another size is left alone.
    if (uefi::Runtime().GetVariable(u"BootNext", &uefi::kGlobalVariableGuid, nullptr, &probe_size, probe) != 0 ||
        probe_size != sizeof next) {
      return Step::kBootOrder;
    }
    (void)size;
    next = static_cast<uint16_t>(probe[0] | (probe[1] << 8));
    if (post_.pending_boot_flow == boot_flow::kStop) {
      // The stopped flow hands over; BootNext stays for the next full pass.
      ClearBootFlow(engine_);
      return Finish(base::kSuccess);
    }
    uefi::Runtime().SetVariable(u"BootNext", &uefi::kGlobalVariableGuid, 0, 0, nullptr);
    DebugLine(u"Boot: BootNext %04X\n", next);
    BootOptionByNumber(engine_, next);
    return Step::kBootOrder;
  }

  Step BootOrder() {
    Result<VariableData> order = ReadVariableAlloc(u"BootOrder", uefi::kGlobalVariableGuid);
    const size_t entries = order.ok() ? order->size / 2 : 0;
    const auto number_at = [&](size_t i) {
      return static_cast<uint16_t>(order->bytes[2 * i] | (order->bytes[2 * i + 1] << 8));
    };
    // The list to boot ends at the first inactive (or unknown) option.
    size_t count = 0;
    while (count < entries) {
      const BootOptionRecord* record = engine_.boot().options.FindBootOption(number_at(count));
      if (record == nullptr || !record->active()) break;
      ++count;
    }
    if (count == 0) {
      const Status fallback = RunBootFlowFallback(engine_);
      if (fallback == base::kNotStarted) return Step::kNothingToBoot;
      return EndBootLoop();
    }
    base::List<uint16_t> numbers;
    if (numbers.Reserve(count).ok()) {
      for (size_t i = 0; i < count; ++i) (void)numbers.Append(number_at(i));
    }
    for (;;) {
      for (size_t i = 0; i < count; ++i) {
        const BootOptionRecord* record = engine_.boot().options.FindBootOption(number_at(i));
        if (record == nullptr) continue;
        // A legacy option whose group is malformed or starts with a disabled device is passed over.
        if (record->legacy() && !LegacyGroupBootable(engine_, *record)) {
          if (i + 1 == count) return EndBootLoop();
          continue;
        }
        // The rest of the order, from this option on, as far as the list to boot goes.
        const std::span<const uint16_t> rest = numbers.size() == count
                                                   ? std::span<const uint16_t>(numbers.begin() + i, count - i)
                                                   : std::span<const uint16_t>();
        const Status booted = BootOptionByNumber(engine_, record->number, rest);
        DebugLine(u"Boot: Boot%04X returned %r\n", record->number, booted.raw());
        if (!first_attempt_returned_) {
          first_attempt_returned_ = true;
          SignalGuidEvent(signal::kFirstBootAttemptReturned);
          if (post_.pending_boot_flow == boot_flow::kStop) {
            ClearBootFlow(engine_);
            return Finish(booted);
          }
        }
      }
      const Status fallback = RunBootFlowFallback(engine_);
      if (fallback != base::kNotStarted) return EndBootLoop();
      RunHotKeyHook(engine_);
      if (post_.setup_requested == 1) {
        setup_wanted_ = true;
        return Step::kSetupDecision;
      }
    }
  }

  Step EndBootLoop() {
    // At the user level the Legacy BIOS may still find something to boot.
    if (post_.access_level == AccessLevel::kUser) BootAnyLegacyDevice();
    setup_wanted_ = post_.access_level != AccessLevel::kUser || post_.setup_requested != 0;
    return Step::kSetupDecision;
  }

  Step NothingToBoot() {
    for (;;) {
      Result<base::Text> text = engine_.strings().GetHiiString(kEngineStrings, strings::kNoOptionToBoot);
      if (uefi::SimpleTextOutput* out = uefi::Fw().system->ConOut; out != nullptr && text.ok()) {
        out->OutputString(out, text->c_str());
      }
      DebugLine(u"Boot: no option to boot to\n");
      if (uefi::SimpleTextInput* in = uefi::Fw().system->ConIn) {
        uint64_t index = 0;
        uefi::Event event = in->WaitForKey;
        uefi::Boot().WaitForEvent(1, &event, &index);
      }
      RunHotKeyHook(engine_);
      if (post_.setup_requested == 1) {
        setup_wanted_ = true;
        return Step::kSetupDecision;
      }
      const Status fallback = RunBootFlowFallback(engine_);
      post_.pending_boot_flow = 0;
      if (fallback != base::kNotStarted) return EndBootLoop();
    }
  }

  Engine& engine_;
  PostGlobals& post_;
  Status result_ = base::kSuccess;
  Status setup_status_ = base::kUnsupported;
  uint16_t tenths_ = 0;
  bool setup_wanted_ = false;
  bool first_attempt_returned_ = false;
};

}  // namespace

uint16_t TimeoutTenths(uint16_t seconds) {
  if (seconds == kWaitForEver) return kWaitForEver;
  constexpr uint16_t kLargestMultiplied = 6552;
  if (seconds <= kLargestMultiplied) return static_cast<uint16_t>(seconds * 10);
  return kLongestTimeoutTenths;
}

void ClearBootFlow(Engine& engine) {
  engine.post().pending_boot_flow = 0;
  --engine.post().main_start_depth;
  WriteBootFlow(0);
}

Status EnterSetup(Engine& engine) {
  engine.post().flags.setup_running = 1;
  FormatTitleStrings(engine);
  DebugLine(u"Boot: entering setup (state %d, boot flow page %x)\n", static_cast<uint32_t>(engine.post().state),
            BootFlowPageIndex());
  Status result = base::kUnsupported;
  if (SetupFrontEnd* front_end = engine.front_end()) {
    result = front_end->RunGraphicalSetup(engine);
    DebugLine(u"Boot: setup left (%r)\n", result.raw());
  } else {
    // A build without pages still loads the forms that they would show, and reports what they hold.
    const Status loaded = engine.forms().LoadSetupForms();
    if (loaded.ok()) {
      engine.forms().ReportForms();
    } else {
      DebugLine(u"Forms: not loaded (%r)\n", loaded.raw());
    }
  }
  engine.post().flags.setup_running = 0;
  return result;
}

void PrepareSetupEntry(Engine& engine) {
  BootState& boot = engine.boot();
  if (boot.setup_entry_prepared) return;
  SignalGuidEvent(signal::kSetupEntry);
  boot.setup_entry_prepared = true;
  engine.hooks().Call(engine, Hook::kSetupPassword, nullptr);
  SignalGuidEvent(signal::kSetupEntry);
  ReportStatus(0x1, kSetupEntryProgress);
}

Status MainStart(Engine& engine) { return BootPhase(engine).Run(); }

}  // namespace engine
