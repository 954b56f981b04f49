// The battery saver: while on, a countdown of status ticks from the last
// energize; when it runs out the coils are de-energized (and again on every
// later tick until something energizes them).
#include "core/form1.h"
#include "panel/conversions.h"

void Form1::cmd_BATT_MANAGER_Click() {
  if (batt_saver == 0) {
    batt_saver = 1;
    txt_BATT_SAV.setBackColor(colour::kBlue);
    cmd_BATT_MANAGER.setCaption("Batt Saver ON/OFF");
    cmd_BATT_MANAGER.setBackColor(colour::kGreen);
  } else if (batt_saver == 1) {
    batt_saver = 0;
    txt_BATT_SAV.setText("OFF");
    txt_BATT_SAV.setBackColor(colour::kRed);
    cmd_BATT_MANAGER.setCaption("Batt Saver OFF/ON");
    cmd_BATT_MANAGER.setBackColor(colour::kYellow);
  }
  CueNotify();
}

void Form1::BatterySection() {
  if (batt_saver != 1) return;  // Off: the countdown stands still.
  batt_saver_count = batt_saver_count - 1;
  if (batt_saver_count <= 0) {
    if (batt_saver_count == 0) CueChimes();  // Only on the tick that runs out.
    batt_saver_count = -1;
    SaverPowerDown();
  }
  txt_BATT_SAV.setText(NumberText(batt_saver_count));
  if (batt_saver_count == -1) txt_BATT_SAV.setText("Activated");
}
