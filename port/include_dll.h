#pragma once
#include <cstdint>
#include <string>

#include "core/platform.h"

namespace Include_dll {
// Writes one byte to an I/O port through the port library. A failed write
// closes port access and raises error 999 naming the port and the value.
void vbOut(PortLibrary& library, std::int16_t port, std::int32_t value);

// Decimal text with a sign position in front: a blank for 0 or more, a minus
// for a negative number (" 888", "-5").
std::string SignedNumberText(std::int32_t value);
}  // namespace Include_dll
