/*
 * Builds the controller on its platform and sends each click to its handler. A table pairs
 * pointers to element members with pointers to handler members, and the clicked element is matched
 * by its address, so neither its name nor its caption plays a part.
 */
#include "core/form1.h"

// The port, clock, pump and window are kept as references, so the platform must outlive the Form1;
// the two sound players are attached to the two player elements.
Form1::Form1(const Platform& platform)
    : port_(platform.port), clock_(platform.clock), pump_(platform.pump), window_(platform.window) {
  MMCWAVE.attachPlayer(&platform.player1);
  MMCWAVE_2.attachPlayer(&platform.player2);
}

bool Form1::click(const Element& element) {
  struct Binding {
    Element Form1::*element;
    void (Form1::*handler)();
  };
  // Because the table is static and holds only member pointers, one table serves every Form1.
  static constexpr Binding kClicks[] = {
      {&Form1::cmd_A, &Form1::cmd_A_Click},
      {&Form1::cmd_B, &Form1::cmd_B_Click},
      {&Form1::cmd_C, &Form1::cmd_C_Click},
      {&Form1::cmd_D, &Form1::cmd_D_Click},
      {&Form1::cmd_H, &Form1::cmd_H_Click},
      {&Form1::cmd_V, &Form1::cmd_V_Click},
      {&Form1::cmd_RESET_H, &Form1::cmd_RESET_H_Click},
      {&Form1::cmd_RESET_V, &Form1::cmd_RESET_V_Click},
      {&Form1::cmd_SEQUENCE, &Form1::cmd_SEQUENCE_Click},
      {&Form1::cmd_AUTO, &Form1::cmd_AUTO_Click},
      {&Form1::cmd_ENERGIZE, &Form1::cmd_ENERGIZE_Click},
      {&Form1::cmd_BATT_MANAGER, &Form1::cmd_BATT_MANAGER_Click},
      {&Form1::Image_H_DEC, &Form1::Image_H_DEC_Click},
      {&Form1::Image_H_INC, &Form1::Image_H_INC_Click},
      {&Form1::Image_V_DEC, &Form1::Image_V_DEC_Click},
      {&Form1::Image_V_INC, &Form1::Image_V_INC_Click},
      {&Form1::Image_STOP, &Form1::Image_STOP_Click},
  };
  for (const Binding& binding : kClicks) {
    // Only an element of this very Form1 matches; the first match runs its handler and returns
    // true at once.
    if (&(this->*binding.element) == &element) {
      (this->*binding.handler)();
      return true;
    }
  }
  // The power indicator is a button without a click handler.
  return &element == &cmd_POWER_IND;
}
