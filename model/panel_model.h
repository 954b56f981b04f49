#pragma once
// The panel model: every named element of the panel that the logic reads or
// writes, with its kind, its attributes and their values when the panel is
// created. The quoted names are the panel's external names: scripts, golden
// files, the window's layout and the remote clients use them. Knows nothing
// of the controller; observers see every write.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/colour.h"

class PanelModel;

enum class ElementKind { EntryField, Button, Lamp, PictureButton, Timer, SoundPlayer };
enum class Attribute { Text, Caption, BackColour };

class Element {
 public:
  Element(PanelModel& owner, std::string name, ElementKind kind, std::string text, Colour back,
          std::int32_t interval = 0);
  Element(const Element&) = delete;
  Element& operator=(const Element&) = delete;

  const std::string& name() const { return name_; }
  ElementKind kind() const { return kind_; }

  // An entry field's text (read and written).
  const std::string& text() const { return text_; }
  void setText(std::string text);
  // A button's caption.
  const std::string& caption() const { return text_; }
  void setCaption(std::string caption);
  // Background colour of fields, buttons and lamps (stored as given).
  Colour backColour() const { return back_; }
  Colour initialBackColour() const { return initialBack_; }
  void setBackColour(Colour colour);
  // A timer's interval in milliseconds.
  std::int32_t interval() const { return interval_; }

 private:
  PanelModel& owner_;
  std::string name_;
  ElementKind kind_;
  std::string text_;  // Text of a field, caption of a button.
  Colour back_;
  Colour initialBack_;
  std::int32_t interval_;
};

// Sees every write the logic (or the operator's typing) makes to the model.
class PanelObserver {
 public:
  virtual ~PanelObserver() = default;
  virtual void elementChanged(const Element& element, Attribute attribute) = 0;
};

class PanelModel {
 public:
  PanelModel();
  PanelModel(const PanelModel&) = delete;
  PanelModel& operator=(const PanelModel&) = delete;

  void addObserver(PanelObserver* observer) { observers_.push_back(observer); }
  void removeObserver(PanelObserver* observer);
  // The element with the external name `name` (case-sensitive), or null.
  Element* find(std::string_view name);
  const Element* find(std::string_view name) const;
  // Every element, in the order declared below.
  const std::vector<Element*>& elements() const { return elements_; }

 private:
  friend class Element;
  void registerElement(Element* element) { elements_.push_back(element); }
  void notify(const Element& element, Attribute attribute);

  std::vector<Element*> elements_;
  std::vector<PanelObserver*> observers_;

  using K = ElementKind;

 public:
  // Entry fields: the four stored targets, horizontal and vertical.
  Element targetAHorizontal{*this, "txt_HA", K::EntryField, "0", colour::kWindowBackground};
  Element targetAVertical{*this, "txt_VA", K::EntryField, "0", colour::kWindowBackground};
  Element targetBHorizontal{*this, "txt_HB", K::EntryField, "2", colour::kWindowBackground};
  Element targetBVertical{*this, "txt_VB", K::EntryField, "50", colour::kWindowBackground};
  Element targetCHorizontal{*this, "txt_HC", K::EntryField, "-4", colour::kWindowBackground};
  Element targetCVertical{*this, "txt_VC", K::EntryField, "-50", colour::kWindowBackground};
  Element targetDHorizontal{*this, "txt_HD", K::EntryField, "0", colour::kWindowBackground};
  Element targetDVertical{*this, "txt_VD", K::EntryField, "0", colour::kWindowBackground};
  // Entry fields: axis commands and positions.
  Element horizontalCommand{*this, "txt_command_h", K::EntryField, "0", colour::kLightGray};
  Element verticalCommand{*this, "txt_command_v", K::EntryField, "70", colour::kLightGray};
  Element horizontalActual{*this, "txt_actual_h", K::EntryField, "", colour::kYellow};
  Element verticalActual{*this, "txt_actual_v", K::EntryField, "", colour::kYellow};
  Element stepIntervalField{*this, "txt_interval", K::EntryField, "", colour::kWindowBackground};
  // Entry fields: automation, battery saver and clock.
  Element cyclesWanted{*this, "txt_CYCLE", K::EntryField, "3", colour::kYellow};
  Element cyclesDone{*this, "txt_AUTO", K::EntryField, "", colour::kWindowBackground};
  Element intermission{*this, "txt_DELAY", K::EntryField, "2", colour::kWindowBackground};
  Element saverCountdown{*this, "txt_BATT_SAV", K::EntryField, "Activated", colour::kBlue};
  Element dateField{*this, "txt_DATE", K::EntryField, "Text3", colour::kBlue};
  Element timeField{*this, "txt_TIME", K::EntryField, "Text3", colour::kBlue};
  Element secondsField{*this, "txt_TIMER", K::EntryField, "Text3", colour::kBlue};

  // Buttons.
  Element targetAButton{*this, "cmd_A", K::Button, "Target A", colour::kGreen};
  Element targetBButton{*this, "cmd_B", K::Button, "Target B", colour::kGreen};
  Element targetCButton{*this, "cmd_C", K::Button, "Target C", colour::kGreen};
  Element targetDButton{*this, "cmd_D", K::Button, "Holster D", colour::kGreen};
  Element horizontalGo{*this, "cmd_H", K::Button, "HORIZONTAL CONTROL", colour::kGreen};
  Element verticalGo{*this, "cmd_V", K::Button, "VERTICAL CONTROL", colour::kGreen};
  Element horizontalZero{*this, "cmd_RESET_H", K::Button, "Zero Calc", colour::kActiveBorder};
  Element verticalZero{*this, "cmd_RESET_V", K::Button, "Zero Calc", colour::kActiveBorder};
  Element sequenceButton{*this, "cmd_SEQUENCE", K::Button, "Sequence A-B-C-D", colour::kYellow};
  Element automationButton{*this, "cmd_AUTO", K::Button, "Automation", colour::kGreen};
  Element energizeButton{*this, "cmd_ENERGIZE", K::Button, "Energize", colour::kGreen};
  Element powerIndicator{*this, "cmd_POWER_IND", K::Button, "POWER Indicator", colour::kButtonFace};
  Element saverButton{*this, "cmd_BATT_MANAGER", K::Button, "Batt Saver ON/OFF", colour::kGreen};

  // Lamps: one per data line (bit n of the port byte), and the two
  // horizontal limit lamps.
  Element line0Lamp{*this, "D0", K::Lamp, "", colour::kWindowBackground};
  Element line1Lamp{*this, "D1", K::Lamp, "", colour::kWindowBackground};
  Element line2Lamp{*this, "D2", K::Lamp, "", colour::kWindowBackground};
  Element line3Lamp{*this, "D3", K::Lamp, "", colour::kWindowBackground};
  Element line4Lamp{*this, "D4", K::Lamp, "", colour::kWindowBackground};
  Element line5Lamp{*this, "D5", K::Lamp, "", colour::kWindowBackground};
  Element line6Lamp{*this, "D6", K::Lamp, "", colour::kWindowBackground};
  Element line7Lamp{*this, "D7", K::Lamp, "", colour::kWindowBackground};
  Element upperLimitLamp{*this, "LED_MAX", K::Lamp, "", colour::kWindowBackground};
  Element lowerLimitLamp{*this, "LED_MIN", K::Lamp, "", colour::kWindowBackground};

  // Picture buttons: the arrows nudge an axis by one step.
  Element horizontalDecrease{*this, "Image_H_DEC", K::PictureButton, "", 0};
  Element horizontalIncrease{*this, "Image_H_INC", K::PictureButton, "", 0};
  Element verticalDecrease{*this, "Image_V_DEC", K::PictureButton, "", 0};
  Element verticalIncrease{*this, "Image_V_INC", K::PictureButton, "", 0};
  Element stopPicture{*this, "Image_STOP", K::PictureButton, "", 0};

  // Timers: the step tick and the status tick. No code changes their intervals.
  static constexpr int kStepIntervalMs = 50;  // The step tick.
  Element stepTimer{*this, "Timer1", K::Timer, "", 0, kStepIntervalMs};
  Element statusTimer{*this, "Timer2_SECOND", K::Timer, "", 0, 500};

  // The two hidden sound players.
  Element firstPlayer{*this, "MMCWAVE", K::SoundPlayer, "", 0};
  Element secondPlayer{*this, "MMCWAVE_2", K::SoundPlayer, "", 0};

  // Lamp of data line `line` (0..7).
  Element& lineLamp(int line) { return *lineLamps_[line]; }
  const Element& lineLamp(int line) const { return *lineLamps_[line]; }

 private:
  Element* lineLamps_[8] = {&line0Lamp, &line1Lamp, &line2Lamp, &line3Lamp,
                            &line4Lamp, &line5Lamp, &line6Lamp, &line7Lamp};
};
