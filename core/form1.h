#pragma once
// The controller: the window Form1 with its named elements (the panel model),
// its state variables and every handler. Handlers are plain methods, callable
// from events and from each other; each is defined in the folder of its
// concern (core/, port/, panel/, commands/, power/, sound/).
#include <chrono>
#include <cstdint>
#include <string>

#include "core/dynamic_value.h"
#include "core/platform.h"
#include "panel/panel_model.h"

// What the controller talks to. All references must outlive the Form1.
struct Platform {
  PortLibrary& port;
  SoundPlayer& player1;  // Behind MMCWAVE.
  SoundPlayer& player2;  // Behind MMCWAVE_2.
  Clock& clock;
  EventPump& pump;
  WindowHost& window;
};

class Form1 : public PanelModel {
 public:
  explicit Form1(const Platform& platform);

  // --- State variables. Handlers read and assign them directly. ---
  std::int16_t outport = 0;  // 888 after start-up: the parallel port's data register.
  DynamicValue portD;        // The byte last composed for the data port.
  std::int16_t energy = 0;   // 1 = coils energized.
  DynamicValue position_actual_H;
  DynamicValue position_actual_V;
  DynamicValue position_command_H;  // Empty, then a double (may have a fraction).
  std::int16_t position_command_V = 0;
  DynamicValue index_H;  // Coil phase 0..3.
  std::int16_t index_V = 0;
  DynamicValue h_max_range;
  std::int16_t h_min_range = 0;
  DynamicValue launch_A, launch_B, launch_C;  // 1 while a move to that target is under way.
  std::int16_t launch_D = 0;
  std::int16_t sequence_active = 0;
  DynamicValue sequence;  // The next leg of the sequence, 1..5, then 6.
  std::int16_t cycle_set = 0;
  DynamicValue cycle;
  float delay = 0;    // Intermission in seconds.
  float current = 0;  // Seconds since midnight when the running wait began.
  std::int16_t blink = 0;
  std::int16_t batt_saver = 0;
  DynamicValue batt_saver_count;

  // --- Window events (core/startup.cpp). ---
  void Form_Load();
  void Form_Unload(std::int16_t& Cancel);
  // --- Timers: core/step_tick.cpp and panel/clock_displays.cpp. ---
  void Timer1_Timer();
  void Timer2_SECOND_Timer();
  // --- Axis commands (commands/axis_commands.cpp). ---
  void cmd_H_Click();
  void cmd_V_Click();
  void Image_H_DEC_Click();
  void Image_H_INC_Click();
  void Image_V_DEC_Click();
  void Image_V_INC_Click();
  void cmd_RESET_H_Click();
  void cmd_RESET_V_Click();
  // --- Targets (commands/targets.cpp). ---
  void cmd_A_Click();
  void cmd_B_Click();
  void cmd_C_Click();
  void cmd_D_Click();
  // --- Sequence and automation (commands/sequence.cpp). ---
  void cmd_SEQUENCE_Click();
  void cmd_AUTO_Click();
  void WaitSeconds(float seconds);
  // --- Power (power/). ---
  void cmd_ENERGIZE_Click();
  void Image_STOP_Click();
  void SaverPowerDown();
  void cmd_BATT_MANAGER_Click();
  // --- Coil patterns and lamps (core/coil_patterns.cpp). ---
  void PulseCoilsH();
  void PulseCoilsV();
  void DarkenBitLamps();
  // --- Sound cues (sound/sound_cues.cpp). ---
  void CueArrow();
  void CueBell();
  void CueComplete();
  void CueNotify();
  void CueChimes();

  // Runs the Click handler of a button or picture button by its element;
  // false when the element has no click handler.
  bool click(const Element& element);
  // Closes the window: Form_Unload runs, then the window goes away.
  void UnloadWindow();

 private:
  void StopOnStart();
  void DeEnergizeCoils();
  // Sections of the two ticks.
  void StepSection();
  void ArrivalSection();
  void SequenceSection();
  void ClockSection();
  void BatterySection();
  void BlinkSection();
  // The horizontal limit rule of the axis commands.
  void ApplyHorizontalLimits();
  // Steps 1-5 of a target button: the horizontal check and both axis
  // commands. False when the press is refused (the vertical value does not
  // fit a 16-bit integer) and nothing was changed.
  bool ApplyTarget(Element& horizontal, Element& vertical);
  // Refusal of a number a 16-bit variable cannot hold: the field turns red
  // until its next accepted use, and the press changes nothing else.
  void MarkRefused(Element& field);
  void MarkAccepted(Element& field);

  PortLibrary& port_;
  Clock& clock_;
  EventPump& pump_;
  WindowHost& window_;
  bool stepTickRunning_ = false;
  bool unloaded_ = false;
};
