// A caller of Form Browser 2, as a platform's boot manager is one: SendForm with every package list that the HII
// database holds, so that the driver shows (and first parses) forms it was told nothing about.
#pragma once

#include "uefi/hii.h"

namespace board {

// Logs `board: SendForm of N package lists returned S`.
void CallSendForm();

// SendForm with one package list only, as a driver that shows its own forms does; logs
// `board: SendForm of one package list returned S`.
void CallSendForm(uefi::HiiHandle handle);

}  // namespace board
