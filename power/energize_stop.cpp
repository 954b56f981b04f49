// Energize and the two ways of de-energizing the coils. Neither path checks
// the power state first: each repeats all its steps, the port write included.
#include "core/form1.h"
#include "port/include_dll.h"

void Form1::cmd_ENERGIZE_Click() {
  cmd_ENERGIZE.setBackColor(colour::kGreen);
  cmd_POWER_IND.setBackColor(colour::kGreen);
  cmd_POWER_IND.setCaption("POWER ON");
  energy = 1;
  batt_saver_count = 10;
}

// The steps both ways of de-energizing share: power flag, lamps, indicator,
// and 0 written to the port.
void Form1::DeEnergizeCoils() {
  energy = 0;
  DarkenBitLamps();
  cmd_POWER_IND.setBackColor(colour::kRed);
  cmd_POWER_IND.setCaption("Power OFF");
  portD = 0;
  Include_dll::vbOut(port_, outport, portD.whole());
}

void Form1::Image_STOP_Click() {
  DeEnergizeCoils();
  // Ends a running automation: no further leg, and a later sequence runs one pass.
  sequence_active = 0;
  cycle = cycle_set;
  CueChimes();
}

void Form1::SaverPowerDown() { DeEnergizeCoils(); }
