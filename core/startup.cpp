// Start-up and close of the window.
#include "core/form1.h"

void Form1::Form_Load() {
  port_.ShutdownWinIo();  // Access may not be open yet; the call does no harm then.
  if (port_.InitializeWinIo() == 0) {
    UnloadWindow();
    throw ProgramError(999, "Cannot initialize IO library; Please close VB & Come back twice");
  }
  outport = 888;
  StopOnStart();  // Coils off, lamps dark, 0 written to the port, chimes.

  batt_saver = 0;
  txt_BATT_SAV.setText("OFF");
  txt_BATT_SAV.setBackColor(colour::kRed);
  cmd_BATT_MANAGER.setCaption("Batt Saver OFF/ON");
  cmd_BATT_MANAGER.setBackColor(colour::kYellow);
  batt_saver_count = 10;

  position_actual_H = 0;
  position_actual_V = 0;
  txt_actual_h.setText("0");
  txt_actual_v.setText("0");
  h_max_range = 25;
  h_min_range = -25;

  MMCWAVE.setFileName("engine starting.wav");
  MMCWAVE.setCommand("Close");
  MMCWAVE.setCommand("Open");
  MMCWAVE.setCommand("Play");
}

void Form1::StopOnStart() { Image_STOP_Click(); }

void Form1::Form_Unload(std::int16_t& /*Cancel: left as it is, closing is never refused*/) {
  port_.ShutdownWinIo();  // Nothing is written: the port keeps its last byte.
}

void Form1::UnloadWindow() {
  if (unloaded_) return;
  unloaded_ = true;
  std::int16_t cancel = 0;
  Form_Unload(cancel);
  window_.closeWindow();
}
