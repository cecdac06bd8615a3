/*
 * Turns protocol installs into log lines through one notification event per table entry. Start
 * creates each event and ties it to the entry's GUID, and from then on the firmware calls OnSignal
 * with that entry as context. Stop closes the events and clears the entries, which makes them
 * ready for another Start. The table is the state that all three share, and each entry has room
 * for one event, so Stop comes before a repeated Start.
 */
#include "boards/qemu/signal_log.h"

#include <string_view>

#include "boards/qemu/debug_log.h"
#include "uefi/firmware.h"

namespace board {
namespace {

// The address of an entry is handed to the firmware as the event's context, so entries must stay
// in place while their events are open.
struct Signal {
  std::string_view name;
  uefi::Guid guid;
  uefi::Event event;
  // RegisterProtocolNotify demands a place to store this token. OnSignal does not need it, since
  // the context already tells which signal came.
  void* registration;
};

// The driver's signals, named by the moment at which it sends them.
Signal signals[] = {
    {"CmosChecksStart", uefi::MakeGuid("FEF8E123-4A35-404C-9495-DCCE763711EF"), nullptr, nullptr},
    {"PostWaitStart", uefi::MakeGuid("1CBFC9B6-7F1E-4E9E-801F-FBCE4D92A76D"), nullptr, nullptr},
    {"PostWaitEnd", uefi::MakeGuid("CAD40D6E-C871-4398-910D-2D74EE94711A"), nullptr, nullptr},
    {"SetupReturned", uefi::MakeGuid("03CCB061-CDA8-4C45-9609-ECDBCFD9E239"), nullptr, nullptr},
    {"FirstBootAttemptReturned", uefi::MakeGuid("C48D651C-9D0E-4CE7-AD39-EDD1AB836B30"), nullptr, nullptr},
    {"SetupEntry", uefi::MakeGuid("71202EEE-5F53-40D9-AB3D-9E0C26D96657"), nullptr, nullptr},
    {"BeforeBuiltInShell", uefi::MakeGuid("06449BC5-4494-4F8C-8773-1D2464C0E7EC"), nullptr, nullptr},
    {"BeforeImageStart", uefi::MakeGuid("3677770F-EFB2-43B2-B8AE-B302E9604882"), nullptr, nullptr},
    {"AfterBootAttempt", uefi::MakeGuid("8C12A959-70BC-4362-B437-B80514A1916E"), nullptr, nullptr},
    {"BeforeSave", uefi::MakeGuid("F7AE935C-E0CF-42C6-A634-E92D73AEB107"), nullptr, nullptr},
    {"AfterSave", uefi::MakeGuid("D84BEFF0-159A-4B60-9AB9-AC5C474BD3B1"), nullptr, nullptr},
    {"BootOrderChanged", uefi::MakeGuid("1B6BC809-C986-4937-934F-1EA58622FE50"), nullptr, nullptr},
    {"PreviousValues", uefi::MakeGuid("AD138458-C1BF-4D2A-A806-6DFDA004024F"), nullptr, nullptr},
    {"DefaultsLoaded", uefi::MakeGuid("855FBEB3-0535-4A69-9B6C-2A90E5739707"), nullptr, nullptr},
    {"PasswordPromptStart", uefi::MakeGuid("073E7E01-2611-4E85-B896-A3B6767CBA00"), nullptr, nullptr},
    {"PasswordPromptEnd", uefi::MakeGuid("B9B038B0-E2B6-4AAB-9435-4165ECFED032"), nullptr, nullptr},
    {"UserLogin", uefi::MakeGuid("AB1404CA-4801-4208-98BF-30D521DAD4D3"), nullptr, nullptr},
    {"AdminLogin", uefi::MakeGuid("541D5A75-95EE-43C7-9E5D-2394DC486249"), nullptr, nullptr},
    {"PasswordFail", uefi::MakeGuid("D69240C0-DD40-4F2D-9863-4848DA6E615F"), nullptr, nullptr},
    {"HddPromptStart", uefi::MakeGuid("8E8D584A-6E32-44BF-B96E-1D2707C4EB5C"), nullptr, nullptr},
    {"HddPromptEnd", uefi::MakeGuid("E22AF903-FD6F-4D22-94CE-F849C614C345"), nullptr, nullptr},
};

void EFIAPI OnSignal(uefi::Event event, void* context) {
  const Signal& signal = *static_cast<const Signal*>(context);
  LogLine("signal").Text(signal.name).Text(" ").Guid(signal.guid);
}

}  // namespace

base::Result<void> SignalLog::Start() {
  for (Signal& signal : signals) {
    // The event has to exist before it can be registered. A notification sees installs made after
    // its registration, so signals sent before Start leave no line.
    uefi::EfiStatus status =
        uefi::Boot().CreateEvent(uefi::kEvtNotifySignal, uefi::kTplCallback, OnSignal, &signal, &signal.event);
    if (status == 0) status = uefi::Boot().RegisterProtocolNotify(&signal.guid, signal.event, &signal.registration);
    if (status != 0) {
      // Start is all or nothing: a failure at one entry also closes the events of the entries
      // before it.
      Stop();
      return uefi::ToStatus(status);
    }
  }
  return {};
}

// Entries without an event are skipped, so this works after a partial Start and when called twice.
void SignalLog::Stop() {
  for (Signal& signal : signals) {
    // Closing the event ends its registration too.
    if (signal.event != nullptr) uefi::Boot().CloseEvent(signal.event);
    signal.event = nullptr;
    signal.registration = nullptr;
  }
}

}  // namespace board
