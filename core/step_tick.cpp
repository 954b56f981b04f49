// The step tick: every 50 ms each axis moves one step towards its command,
// its coil phase follows, and while energized the patterns reach the port.
#include "core/form1.h"
#include "panel/conversions.h"

void Form1::Timer1_Timer() {
  // A step tick never begins while another is still running (the sequence's
  // wait lets events run inside a tick); such a tick is dropped.
  if (stepTickRunning_) return;
  stepTickRunning_ = true;
  struct Running {
    bool& flag;
    ~Running() { flag = false; }
  } running{stepTickRunning_};

  StepSection();
  ArrivalSection();
  SequenceSection();
}

void Form1::StepSection() {
  txt_interval.setText(NumberText(Timer1.Interval()));

  // The two tests are made one after the other, the second on the values the
  // first left: with a fractional command the count rises past it and falls
  // back within the same tick, so it settles on the whole step below it.
  if (position_command_H > position_actual_H) {
    index_H = index_H + 1;
    position_actual_H = position_actual_H + 1;
  }
  if (position_command_H < position_actual_H) {
    index_H = index_H - 1;
    position_actual_H = position_actual_H - 1;
  }
  index_H = index_H & 3;  // -1 becomes 3, 4 becomes 0.
  txt_actual_h.setText(NumberText(position_actual_H));
  if (energy == 1) PulseCoilsH();

  if (position_command_V > position_actual_V) {
    index_V = static_cast<std::int16_t>(index_V + 1);
    position_actual_V = position_actual_V + 1;
  }
  if (position_command_V < position_actual_V) {
    index_V = static_cast<std::int16_t>(index_V - 1);
    position_actual_V = position_actual_V - 1;
  }
  index_V = static_cast<std::int16_t>(index_V & 3);
  txt_actual_v.setText(NumberText(position_actual_V));
  if (energy == 1) PulseCoilsV();
}
