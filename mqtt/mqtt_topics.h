#pragma once
// The topics of one mount, all under stepper-panel/ID/.
#include <string>
#include <string_view>

struct MqttTopics {
  explicit MqttTopics(std::string_view id) : id(id), base("stepper-panel/" + std::string(id) + "/") {}

  std::string id;
  std::string base;

  // Retained "online" / "offline"; "offline" is also the will.
  std::string status() const { return base + "status"; }
  // Retained JSON attributes of one element.
  std::string element(std::string_view name) const { return base + "element/" + std::string(name); }
  // Commands: an element name; {"name": ..., "text": ...}; a variable name.
  std::string click() const { return base + "click"; }
  std::string type() const { return base + "type"; }
  std::string stateGet() const { return base + "state/get"; }
  // The answer to state/get.
  std::string state(std::string_view name) const { return base + "state/" + std::string(name); }
  // Set an axis command: the field is typed and its axis button pressed.
  std::string set(std::string_view field) const { return base + "set/" + std::string(field); }
  // The motion API: the status (retained JSON, beside the availability on
  // status()), each arrival (not retained), and the commands: a move as
  // JSON, a move of one axis to a number of degrees, and STOP.
  std::string motion() const { return base + "motion"; }
  std::string moved() const { return base + "moved"; }
  std::string move() const { return base + "move"; }
  std::string moveAxis(std::string_view axis) const { return base + "move/" + std::string(axis); }
  std::string stop() const { return base + "stop"; }
  // Hold-to-jog: {"axis": ..., "speed": degrees a second}, repeated within
  // the half-second lease while held; speed 0 (or silence) ends it.
  std::string jog() const { return base + "jog"; }
  // Refused commands and the error that ends the program.
  std::string error() const { return base + "error"; }

  // Everything the mount listens to.
  std::string commandFilter() const { return base + "#"; }
};
