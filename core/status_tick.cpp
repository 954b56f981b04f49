// The status tick, every 500 ms: clock fields, battery saver, Automation blink.
#include "core/form1.h"

void Form1::Timer2_SECOND_Timer() {
  ClockSection();
  BatterySection();
  BlinkSection();
}
