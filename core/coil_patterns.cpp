// Coil patterns: one coil per motor on at a time. Bits 0-3 of the port byte
// drive the horizontal motor, bits 4-7 the vertical one; lamp Dn shows bit n.
// Stepping up sets the bits in the order 0, 2, 1, 3 within each half, so on the
// panel's lamp rings (D0/D4 top, D2/D6 right, D1/D5 bottom, D3/D7 left) the lit
// lamp walks clockwise.
#include "core/form1.h"
#include "port/include_dll.h"

namespace {
struct CoilRow {
  int value;    // The bit of the port byte switched on.
  int litLamp;  // Index of the lamp within the axis's four (D0..D3 or D4..D7).
};
constexpr CoilRow kHorizontalCoils[4] = {{1, 0}, {4, 2}, {2, 1}, {8, 3}};
constexpr CoilRow kVerticalCoils[4] = {{16, 0}, {64, 2}, {32, 1}, {128, 3}};
}  // namespace

void Form1::PulseCoilsH() {
  Element* lamps[4] = {&D0, &D1, &D2, &D3};
  for (int row = 0; row < 4; ++row) {
    if (index_H != row) continue;
    portD = (portD & 240) | kHorizontalCoils[row].value;
    for (int lamp = 0; lamp < 4; ++lamp)
      lamps[lamp]->setBackColor(lamp == kHorizontalCoils[row].litLamp ? colour::kGreen : colour::kWhite);
    break;
  }
  if (energy == 1) Include_dll::vbOut(port_, outport, portD.whole());
}

void Form1::PulseCoilsV() {
  Element* lamps[4] = {&D4, &D5, &D6, &D7};
  if (index_V >= 0 && index_V <= 3) {
    const CoilRow& row = kVerticalCoils[index_V];
    portD = (portD & 15) | row.value;
    for (int lamp = 0; lamp < 4; ++lamp)
      lamps[lamp]->setBackColor(lamp == row.litLamp ? colour::kGreen : colour::kWindowBackground);
  }
  if (energy == 1) Include_dll::vbOut(port_, outport, portD.whole());
}

void Form1::DarkenBitLamps() {
  for (Element* lamp : {&D0, &D1, &D2, &D3, &D4, &D5, &D6, &D7})
    lamp->setBackColor(colour::kWindowBackground);
}
