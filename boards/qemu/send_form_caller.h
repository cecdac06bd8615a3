// A caller of Form Browser 2, as a platform's boot manager is one: SendForm with every package list that the HII
// database holds, so that the driver shows (and first parses) forms it was told nothing about.
#pragma once

namespace board {

// Logs `board: SendForm of N package lists returned S`.
void CallSendForm();

}  // namespace board
