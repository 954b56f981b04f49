// Manual axis commands: the axis buttons, the arrow pictures, Zero Calc, and
// the horizontal travel limits (-25..+25 steps) with their lamps.
#include "core/form1.h"
#include "panel/conversions.h"

void Form1::ApplyHorizontalLimits() {
  // A value exactly at a bound counts as reaching it: the field is rewritten.
  if (ReadNumber(txt_command_h.Text()) >= 25) {
    txt_command_h.setText(NumberText(std::int16_t{25}));
    LED_MAX.setBackColor(colour::kRed);
  } else {
    LED_MAX.setBackColor(colour::kWhite);
  }
  if (ReadNumber(txt_command_h.Text()) <= -25) {
    txt_command_h.setText(NumberText(std::int16_t{-25}));
    LED_MIN.setBackColor(colour::kRed);
  } else {
    LED_MIN.setBackColor(colour::kWhite);
  }
}

void Form1::cmd_H_Click() {
  cmd_ENERGIZE_Click();
  ApplyHorizontalLimits();
  position_command_H = ReadNumber(txt_command_h.Text());  // Fraction included.
}

void Form1::cmd_V_Click() {
  const auto goal = RoundToInt16(ReadNumber(txt_command_v.Text()));
  if (!goal) return MarkRefused(txt_command_v);
  MarkAccepted(txt_command_v);
  cmd_ENERGIZE_Click();
  position_command_V = *goal;
}

void Form1::Image_H_INC_Click() {
  txt_command_h.setText(NumberText(ReadNumber(txt_command_h.Text()) + 1.0));
  ApplyHorizontalLimits();
  cmd_H_Click();
  CueBell();
}

void Form1::Image_H_DEC_Click() {
  txt_command_h.setText(NumberText(ReadNumber(txt_command_h.Text()) - 1.0));
  ApplyHorizontalLimits();
  cmd_H_Click();
  CueBell();
}

void Form1::Image_V_INC_Click() {
  const double next = ReadNumber(txt_command_v.Text()) + 1.0;
  if (!RoundToInt16(next)) return MarkRefused(txt_command_v);
  txt_command_v.setText(NumberText(next));
  cmd_V_Click();
  CueBell();
}

void Form1::Image_V_DEC_Click() {
  const double next = ReadNumber(txt_command_v.Text()) - 1.0;
  if (!RoundToInt16(next)) return MarkRefused(txt_command_v);
  txt_command_v.setText(NumberText(next));
  cmd_V_Click();
  CueBell();
}

// Zero Calc: the place where the axis stands becomes step 0. No energize, no
// limit lamps, and the coil phase is left alone, so nothing moves.
void Form1::cmd_RESET_H_Click() {
  txt_command_h.setText(NumberText(std::int16_t{0}));
  position_command_H = ReadNumber(txt_command_h.Text());
  position_actual_H = 0;
  CueNotify();
}

void Form1::cmd_RESET_V_Click() {
  txt_command_v.setText(NumberText(std::int16_t{0}));
  position_command_V = RoundToInt16(ReadNumber(txt_command_v.Text())).value_or(0);
  position_actual_V = 0;
  MarkAccepted(txt_command_v);
  CueNotify();
}

void Form1::MarkRefused(Element& field) { field.setBackColor(colour::kRed); }

void Form1::MarkAccepted(Element& field) {
  if (field.BackColor() == colour::kRed && field.initialBackColor() != colour::kRed)
    field.setBackColor(field.initialBackColor());
}
