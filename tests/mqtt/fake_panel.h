#pragma once
// A test fixture, not the controller: a small stand-in PanelAccess with the
// elements the MQTT client exposes, moving two axes one step per 50 ms tick
// on a real Qt timer, so the client can be exercised end to end through a
// real broker before (and independently of) the real controller.
//
// It knows the four targets (B is 2/50), the axis commands and arrows, Zero
// Calc, Energize/Stop with the power indicator, the battery-saver toggle, and
// a sequence A-B-C-D repeated txt_CYCLE times by Automation (no waits
// between legs), and the motion calls in the panel's own 1.8-degree steps
// (a move types the axis's command field and presses its button; each
// arrival is a Moved change). With failAfterWrites N its N-th port write ends in a Fatal
// change, like a port that fails.
#include <QElapsedTimer>
#include <QTimer>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "control/panel_access.h"

class FakePanel : public PanelAccess {
 public:
  FakePanel();

  CommandStatus click(std::string_view element) override;
  CommandStatus type(std::string_view element, std::string_view text) override;
  std::optional<ElementView> show(std::string_view element) const override;
  std::optional<StateView> state(std::string_view variable) const override;
  std::vector<ElementView> panel() const override;
  std::vector<std::string> stateNames() const override;
  MotionStatus motionStatus() const override;
  CommandStatus moveTo(const MoveRequest& request, MoveResult& result) override;
  // Jogs are recorded, not run: the leases are the controller's.
  CommandStatus jog(const JogRequest& request, JogResult& result) override {
    jogs.push_back(request);
    result = {};
    result.problem = JogProblem(request, motionStatus());
    return result.problem.empty() ? CommandStatus::Done : CommandStatus::BadRequest;
  }
  void endJogsOf(const std::string& client) override { jogsEnded.push_back(client); }
  std::vector<JogRequest> jogs;
  std::vector<std::string> jogsEnded;
  int subscribe(Listener listener) override;
  void unsubscribe(int subscription) override;

  // The N-th port write fails: a Fatal change, then `onFatal`.
  int failAfterWrites = 0;
  std::function<void()> onFatal;
  // Called at the start of every step tick (benchmarks time it).
  std::function<void()> onTick;
  int portWrites() const { return portWrites_; }

 private:
  ElementView& at(std::string_view name);
  void set(std::string_view name, std::string text);
  void setBack(std::string_view name, std::uint32_t back);
  void notify(const PanelChange& change);
  void tick();
  void energize();
  void deEnergize();
  void writePort(std::uint8_t lines);
  void arrived(const char* axis, int steps);
  void goTo(int horizontal, int vertical);
  void target(char letter);
  double number(std::string_view name);

  std::vector<ElementView> elements_;
  std::map<int, Listener> listeners_;
  int nextSubscription_ = 1;
  QTimer stepTimer_;
  QElapsedTimer clock_;
  int actualH_ = 0, actualV_ = 0, commandH_ = 0, commandV_ = 0;
  int phaseH_ = 0, phaseV_ = 0;
  int energy_ = 0;
  bool sequenceActive_ = false;
  int leg_ = 0, cycle_ = 0, cycles_ = 0;
  bool battSaver_ = false;
  int portWrites_ = 0;
  bool failed_ = false;
};
