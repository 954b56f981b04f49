#include "port/include_dll.h"

#include "panel/conversions.h"

namespace Include_dll {

std::string SignedNumberText(std::int32_t value) {
  return value < 0 ? NumberText(value) : " " + NumberText(value);
}

void vbOut(PortLibrary& library, std::int16_t port, std::int32_t value) {
  if (library.SetPortVal(port, value, 1) != 0) return;
  library.ShutdownWinIo();
  throw VbError(999, "Error calling vbOut\r\nPort is " + SignedNumberText(port) +
                         "\r\nValue is " + SignedNumberText(value));
}

}  // namespace Include_dll
