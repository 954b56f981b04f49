// The clock fields at the foot of the panel, refreshed on every status tick.
#include "core/form1.h"
#include "panel/clock_text.h"
#include "panel/conversions.h"

void Form1::ClockSection() {
  // Each field reads the clock at its own step.
  txt_DATE.setText(ShortDateText(clock_.localNow()));
  txt_TIME.setText(TimeOfDayText(clock_.localNow()));
  txt_TIMER.setText(NumberText(SecondsSinceMidnight(clock_.localNow())));
}
