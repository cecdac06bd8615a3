// Events, timers and task priority levels, with the rules of real firmware: notify functions are queued and run
// when the TPL drops below theirs, highest level first and in signal order within a level; WaitForEvent() is
// refused above TPL_APPLICATION; a notify-signal event cannot be checked or waited on.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "tests/fake_uefi/clock.h"
#include "uefi/guid.h"
#include "uefi/system_table.h"
#include "uefi/types.h"

namespace fake {

class Firmware;

inline constexpr uint32_t kEvtRuntime = 0x40000000;
inline constexpr uint32_t kEvtSignalExitBootServices = 0x00000201;
inline constexpr uint32_t kEvtSignalVirtualAddressChange = 0x60000202;

class Events {
 public:
  struct Record {
    uint32_t type = 0;
    uefi::Tpl tpl = 0;
    uefi::EventNotify notify = nullptr;
    void* context = nullptr;
    std::optional<uefi::Guid> group;
    bool signaled = false;
    bool queued = false;
    bool timer_armed = false;
    Nanoseconds deadline{0};
    Nanoseconds period{0};  // 0: one-shot
    bool firmware_owned = false;
    uint64_t serial = 0;
  };

  explicit Events(Firmware& firmware) : firmware_(firmware) {}
  Events(const Events&) = delete;
  Events& operator=(const Events&) = delete;

  uefi::Tpl tpl() const { return tpl_; }
  bool IsEvent(uefi::Event event) const { return records_.count(event) != 0; }
  const Record* Find(uefi::Event event) const;
  // Events that the code under test created and has not closed.
  size_t open_count() const;
  // How long one WaitForEvent() may idle before it is taken for a hang (a fault, and EFI_TIMEOUT).
  Nanoseconds wait_limit = std::chrono::minutes(10);
  // Number of notify functions run so far.
  uint64_t notify_count() const { return notify_count_; }

  // The services.
  uefi::Tpl RaiseTpl(uefi::Tpl new_tpl);
  void RestoreTpl(uefi::Tpl old_tpl);
  uefi::EfiStatus Create(uint32_t type, uefi::Tpl notify_tpl, uefi::EventNotify notify, const void* context,
                         const uefi::Guid* group, uefi::Event* event);
  uefi::EfiStatus SetTimer(uefi::Event event, uefi::TimerDelay type, uint64_t trigger_time);
  uefi::EfiStatus Signal(uefi::Event event);
  uefi::EfiStatus Check(uefi::Event event);
  uefi::EfiStatus Close(uefi::Event event);
  uefi::EfiStatus Wait(uint64_t count, uefi::Event* events, uint64_t* index);
  uefi::EfiStatus Stall(uint64_t microseconds);

  // For the firmware's own devices (key waits and the like): not counted as the caller's.
  uefi::Event CreateOwned(uint32_t type, uefi::Tpl notify_tpl, uefi::EventNotify notify, void* context);
  // Signals every event of a group, as InstallConfigurationTable() and ExitBootServices() do.
  void SignalGroup(const uefi::Guid& group);

  // Used by the clock.
  Nanoseconds NextTimerDeadline(bool* found) const;
  void FireTimersDue(Nanoseconds now);

 private:
  Record* Get(uefi::Event event);
  void SignalOne(Record& record);
  void Queue(Record& record);
  void DispatchAbove(uefi::Tpl level);

  Firmware& firmware_;
  uefi::Tpl tpl_ = uefi::kTplApplication;
  std::map<uefi::Event, std::unique_ptr<Record>> records_;
  std::vector<Record*> order_;                       // creation order, for groups
  std::map<uefi::Tpl, std::deque<Record*>> queued_;  // pending notify functions per level
  uint64_t serial_ = 0;
  uint64_t notify_count_ = 0;
};

}  // namespace fake
