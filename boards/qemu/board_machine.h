// The board's hardware protocols over its one simulated machine (simulated_machine.h): the board record, the
// hardware monitor, the voltages, the memory modules, the processor name, the memory profiles, the board and fan
// registers, the storage platform record and the hardware seam's answers (BoardHardwareProtocol). A periodic timer
// moves the machine's time, so that temperatures drift and fans follow their curves while setup runs.
#pragma once

#include <string_view>

#include "base/result.h"
#include "boards/qemu/simulated_machine.h"

namespace board {

class BoardMachine {
 public:
  // Installs every protocol on one new handle and starts the timer. One machine per image.
  static base::Result<BoardMachine*> Install();
  // Stops the timer and removes the protocols (native tests).
  static void Remove();
  static BoardMachine* installed();

  SimulatedMachine& machine() { return machine_; }

  // The sensor switches: "ID:VALUE[,ID:VALUE]..." fixes sensors, "ID[,ID]..." fails them; ids in hex (0x961) or
  // decimal. False when a word does not parse or names no sensor; the words before it are applied.
  bool ApplyFixSwitch(std::u16string_view value);
  bool ApplyFailSwitch(std::u16string_view value);

 private:
  SimulatedMachine machine_;
};

// Reads the board's sensor and memory switches (sensor-fix, sensor-fail, dram-indirect) into the installed machine,
// logging each.
void ApplyMachineSwitches();

}  // namespace board
