/*
 * Writes port bytes through the port library and turns a failed write into error 999.
 */
#include "port/include_dll.h"

#include "panel/conversions.h"

namespace Include_dll {

std::string SignedNumberText(std::int32_t value) {
  std::string text = value < 0 ? "" : " ";  // The sign position.
  text += NumberText(value);
  return text;
}

void vbOut(PortLibrary& library, std::int16_t port, std::int32_t value) {
  // A nonzero answer is success; only a zero answer closes port access and throws.
  if (library.SetPortVal(port, value, 1) != 0) return;
  library.ShutdownWinIo();
  throw ProgramError(999, "Error calling vbOut\r\nPort is " + SignedNumberText(port) + "\r\nValue is " +
                              SignedNumberText(value));
}

}  // namespace Include_dll
