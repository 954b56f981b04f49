// The four stored targets and their arrival indication.
#include "core/form1.h"
#include "panel/conversions.h"

bool Form1::ApplyTarget(Element& horizontal, Element& vertical) {
  // A vertical value no 16-bit goal can hold refuses the whole press, before
  // anything changes.
  if (!RoundToInt16(ReadNumber(vertical.Text()))) {
    MarkRefused(vertical);
    return false;
  }
  MarkAccepted(vertical);

  if (ReadNumber(horizontal.Text()) > h_max_range) {
    horizontal.setText(NumberText(h_max_range));
    horizontal.setBackColor(colour::kRed);
  }
  if (ReadNumber(horizontal.Text()) < h_min_range) {
    horizontal.setText(NumberText(h_min_range));
    horizontal.setBackColor(colour::kRed);
  }
  // Exactly at a limit leaves the colour as it was: a cut field stays red.
  const double value = ReadNumber(horizontal.Text());
  if (value < h_max_range && value > h_min_range) horizontal.setBackColor(colour::kWhite);

  txt_command_h.setText(horizontal.Text());
  cmd_H_Click();
  txt_command_v.setText(vertical.Text());
  cmd_V_Click();
  return true;
}

void Form1::cmd_A_Click() {
  if (!ApplyTarget(txt_HA, txt_VA)) return;
  launch_A = 1;
  CueArrow();
  cmd_A.setBackColor(colour::kWhite);
}

void Form1::cmd_B_Click() {
  if (!ApplyTarget(txt_HB, txt_VB)) return;
  launch_B = 1;
  CueNotify();
  cmd_B.setBackColor(colour::kWhite);
}

void Form1::cmd_C_Click() {
  if (!ApplyTarget(txt_HC, txt_VC)) return;
  launch_C = 1;
  CueBell();
  cmd_C.setBackColor(colour::kWhite);
}

void Form1::cmd_D_Click() {
  if (!ApplyTarget(txt_HD, txt_VD)) return;
  launch_D = 1;
  CueComplete();
  cmd_D.setBackColor(colour::kWhite);
}

// Once both axes stand at their goals, every pending target turns green,
// whichever target the goals came from.
void Form1::ArrivalSection() {
  if (!(position_actual_H == position_command_H && position_actual_V == position_command_V)) return;
  if (launch_A == 1) {
    cmd_A.setBackColor(colour::kGreen);
    launch_A = 0;
  }
  if (launch_B == 1) {
    cmd_B.setBackColor(colour::kGreen);
    launch_B = 0;
  }
  if (launch_C == 1) {
    cmd_C.setBackColor(colour::kGreen);
    launch_C = 0;
  }
  if (launch_D == 1) {
    cmd_D.setBackColor(colour::kGreen);
    launch_D = 0;
  }
}
