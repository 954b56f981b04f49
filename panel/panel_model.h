#pragma once
// The panel model: every named element of the window that the logic reads or
// writes, with its kind, its attributes and their values when the window is
// created. Buildable and exercisable without any window toolkit; a window
// binding (or a test) observes every write.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/colour.h"

class SoundPlayer;
class PanelModel;

enum class ElementKind { EntryField, Button, Lamp, PictureButton, Timer, SoundPlayer };
enum class Attribute { Text, Caption, BackColor };

class Element {
 public:
  Element(PanelModel& owner, std::string name, ElementKind kind, std::string text, Colour back,
          std::int32_t interval = 0);
  Element(const Element&) = delete;
  Element& operator=(const Element&) = delete;

  const std::string& name() const { return name_; }
  ElementKind kind() const { return kind_; }

  // Entry field text (read and written).
  const std::string& Text() const { return text_; }
  void setText(std::string text);
  // Button caption (written).
  const std::string& Caption() const { return text_; }
  void setCaption(std::string caption);
  // Background colour of fields, buttons and lamps (written, stored as given).
  Colour BackColor() const { return back_; }
  Colour initialBackColor() const { return initialBack_; }
  void setBackColor(Colour colour);
  // Timer interval in milliseconds.
  std::int32_t Interval() const { return interval_; }

  // Sound player: forwards to the device attached by the controller.
  void attachPlayer(SoundPlayer* device) { player_ = device; }
  void setFileName(const std::string& file);
  void setCommand(const std::string& verb);

 private:
  PanelModel& owner_;
  std::string name_;
  ElementKind kind_;
  std::string text_;  // Text of a field, Caption of a button.
  Colour back_;
  Colour initialBack_;
  std::int32_t interval_;
  SoundPlayer* player_ = nullptr;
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
  // The element named `name` (the code's name, case-sensitive), or null.
  Element* find(std::string_view name);
  const std::vector<Element*>& elements() const { return elements_; }

 private:
  friend class Element;
  void registerElement(Element* element) { elements_.push_back(element); }
  void notify(const Element& element, Attribute attribute);

  std::vector<Element*> elements_;
  std::vector<PanelObserver*> observers_;

 public:
  // Entry fields: the four stored targets.
  Element txt_HA{*this, "txt_HA", ElementKind::EntryField, "0", colour::kWindowBackground};
  Element txt_VA{*this, "txt_VA", ElementKind::EntryField, "0", colour::kWindowBackground};
  Element txt_HB{*this, "txt_HB", ElementKind::EntryField, "2", colour::kWindowBackground};
  Element txt_VB{*this, "txt_VB", ElementKind::EntryField, "50", colour::kWindowBackground};
  Element txt_HC{*this, "txt_HC", ElementKind::EntryField, "-4", colour::kWindowBackground};
  Element txt_VC{*this, "txt_VC", ElementKind::EntryField, "-50", colour::kWindowBackground};
  Element txt_HD{*this, "txt_HD", ElementKind::EntryField, "0", colour::kWindowBackground};
  Element txt_VD{*this, "txt_VD", ElementKind::EntryField, "0", colour::kWindowBackground};
  // Entry fields: axis commands and positions.
  Element txt_command_h{*this, "txt_command_h", ElementKind::EntryField, "0", colour::kLightGray};
  Element txt_command_v{*this, "txt_command_v", ElementKind::EntryField, "70", colour::kLightGray};
  Element txt_actual_h{*this, "txt_actual_h", ElementKind::EntryField, "", colour::kYellow};
  Element txt_actual_v{*this, "txt_actual_v", ElementKind::EntryField, "", colour::kYellow};
  Element txt_interval{*this, "txt_interval", ElementKind::EntryField, "", colour::kWindowBackground};
  // Entry fields: automation, battery saver and clock.
  Element txt_CYCLE{*this, "txt_CYCLE", ElementKind::EntryField, "3", colour::kYellow};
  Element txt_AUTO{*this, "txt_AUTO", ElementKind::EntryField, "", colour::kWindowBackground};
  Element txt_DELAY{*this, "txt_DELAY", ElementKind::EntryField, "2", colour::kWindowBackground};
  Element txt_BATT_SAV{*this, "txt_BATT_SAV", ElementKind::EntryField, "Activated", colour::kBlue};
  Element txt_DATE{*this, "txt_DATE", ElementKind::EntryField, "Text3", colour::kBlue};
  Element txt_TIME{*this, "txt_TIME", ElementKind::EntryField, "Text3", colour::kBlue};
  Element txt_TIMER{*this, "txt_TIMER", ElementKind::EntryField, "Text3", colour::kBlue};

  // Buttons.
  Element cmd_A{*this, "cmd_A", ElementKind::Button, "Target A", colour::kGreen};
  Element cmd_B{*this, "cmd_B", ElementKind::Button, "Target B", colour::kGreen};
  Element cmd_C{*this, "cmd_C", ElementKind::Button, "Target C", colour::kGreen};
  Element cmd_D{*this, "cmd_D", ElementKind::Button, "Holster D", colour::kGreen};
  Element cmd_H{*this, "cmd_H", ElementKind::Button, "HORIZONTAL CONTROL", colour::kGreen};
  Element cmd_V{*this, "cmd_V", ElementKind::Button, "VERTICAL CONTROL", colour::kGreen};
  Element cmd_RESET_H{*this, "cmd_RESET_H", ElementKind::Button, "Zero Calc", colour::kActiveBorder};
  Element cmd_RESET_V{*this, "cmd_RESET_V", ElementKind::Button, "Zero Calc", colour::kActiveBorder};
  Element cmd_SEQUENCE{*this, "cmd_SEQUENCE", ElementKind::Button, "Sequence A-B-C-D", colour::kYellow};
  Element cmd_AUTO{*this, "cmd_AUTO", ElementKind::Button, "Automation", colour::kGreen};
  Element cmd_ENERGIZE{*this, "cmd_ENERGIZE", ElementKind::Button, "Energize", colour::kGreen};
  Element cmd_POWER_IND{*this, "cmd_POWER_IND", ElementKind::Button, "POWER Indicator", colour::kButtonFace};
  Element cmd_BATT_MANAGER{*this, "cmd_BATT_MANAGER", ElementKind::Button, "Batt Saver ON/OFF",
                           colour::kGreen};

  // Lamps: one per port data bit, and the two horizontal limit lamps.
  Element D0{*this, "D0", ElementKind::Lamp, "", colour::kWindowBackground};
  Element D1{*this, "D1", ElementKind::Lamp, "", colour::kWindowBackground};
  Element D2{*this, "D2", ElementKind::Lamp, "", colour::kWindowBackground};
  Element D3{*this, "D3", ElementKind::Lamp, "", colour::kWindowBackground};
  Element D4{*this, "D4", ElementKind::Lamp, "", colour::kWindowBackground};
  Element D5{*this, "D5", ElementKind::Lamp, "", colour::kWindowBackground};
  Element D6{*this, "D6", ElementKind::Lamp, "", colour::kWindowBackground};
  Element D7{*this, "D7", ElementKind::Lamp, "", colour::kWindowBackground};
  Element LED_MAX{*this, "LED_MAX", ElementKind::Lamp, "", colour::kWindowBackground};
  Element LED_MIN{*this, "LED_MIN", ElementKind::Lamp, "", colour::kWindowBackground};

  // Picture buttons.
  Element Image_H_DEC{*this, "Image_H_DEC", ElementKind::PictureButton, "", 0};
  Element Image_H_INC{*this, "Image_H_INC", ElementKind::PictureButton, "", 0};
  Element Image_V_DEC{*this, "Image_V_DEC", ElementKind::PictureButton, "", 0};
  Element Image_V_INC{*this, "Image_V_INC", ElementKind::PictureButton, "", 0};
  Element Image_STOP{*this, "Image_STOP", ElementKind::PictureButton, "", 0};

  // Timers: the step tick and the status tick. No code changes their intervals.
  Element Timer1{*this, "Timer1", ElementKind::Timer, "", 0, 50};
  Element Timer2_SECOND{*this, "Timer2_SECOND", ElementKind::Timer, "", 0, 500};

  // The two hidden sound players.
  Element MMCWAVE{*this, "MMCWAVE", ElementKind::SoundPlayer, "", 0};
  Element MMCWAVE_2{*this, "MMCWAVE_2", ElementKind::SoundPlayer, "", 0};
};
