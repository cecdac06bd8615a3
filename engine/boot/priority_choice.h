// A boot or driver priority control chose an option for one position of the cached order: the whole new order.
// The placeholder number stands for "Disabled"; disabled positions sit at the end of the order.
#pragma once

#include <cstdint>

#include "base/buffer.h"
#include "base/bytes.h"
#include "base/result.h"

namespace engine {

// `order` is the cached order value, `offset` the byte offset of the control's position in it, `chosen` the number
// the control wrote, `count` the number of options and `disabled` the placeholder number. The new value has the
// cached value's size; a position past it, or past `count`, is refused.
base::Result<base::Buffer> ApplyPriorityChoice(base::Bytes order, uint32_t offset, uint16_t chosen, size_t count,
                                               uint16_t disabled);

}  // namespace engine
