#pragma once
// The controller: the panel model and the features that own its state,
// composed. Every effect that crosses features is made here, and the order
// of each tick is stated here once.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "control/axis.h"
#include "control/change_hub.h"
#include "control/coil_output.h"
#include "control/cues.h"
#include "control/event_observer.h"
#include "control/jogging.h"
#include "control/kept_state.h"
#include "control/motion_status.h"
#include "control/power.h"
#include "control/profile_motion.h"
#include "control/sequence.h"
#include "control/targets.h"
#include "io/clock.h"
#include "io/event_pump.h"
#include "io/port_output.h"
#include "io/sound_player.h"
#include "model/panel_model.h"

// What the controller talks to. All references must outlive the controller.
struct Platform {
  PortOutput& port;
  SoundPlayer& firstPlayer;
  SoundPlayer& secondPlayer;
  const Clock& clock;
  EventPump& pump;
  // The panel has closed (after a failed start-up too); may be empty.
  std::function<void()> onClosed = {};
};

class Controller {
 public:
  // With `profile` (copied), the axes move on its ramps and limits; a
  // profile that moves like the panel itself changes nothing.
  explicit Controller(const Platform& platform, const MountProfile* profile = nullptr);
  Controller(const Controller&) = delete;
  Controller& operator=(const Controller&) = delete;

  // Start-up: the port opens (error 999 when it cannot), the coils go off
  // and 0 is written, the saver is off, both axes stand at 0.
  void start();
  // Close: the port closes; nothing is written, the lines keep their last byte.
  void close();

  // Every 50 ms: each axis one step, arrivals, the sequence's next leg.
  void stepTick();
  // Every 500 ms: the clock fields, the saver's countdown, the blinking.
  void statusTick();
  // Under a mount profile: when the next step of either axis falls due
  // (empty at rest, and always without a profile), and the steps due by
  // `until`, each made at its own time (the clock says how late).
  std::optional<std::chrono::microseconds> nextMotionStep() const;
  void motionTick(std::chrono::microseconds until);
  // The profile the axes move by; null without one.
  const MountProfile* profile() const { return profile_ ? &*profile_ : nullptr; }
  const ProfileMotion* motion() const { return motion_.get(); }
  // The status of the axes, as the motion API reports it
  // (control/controller_motion_status.cpp).
  MotionStatus motionStatus() const;

  // Whether `axis` is moving: under a profile while its planner has steps
  // to make, otherwise while the next step tick would move its count.
  bool moving(const Axis& axis) const;
  // The axis button pressed at `now` (a target press sets both axes off at
  // one instant, so their steps fall due together).
  void axisButton(Axis& axis, std::optional<double> maxSpeed, std::chrono::microseconds now);
  // Steps per second, signed by the direction; 0 at rest.
  double stepsPerSecond(const Axis& axis) const;

  // The panel's actions. `maxSpeed` (degrees per second, under a profile)
  // caps the move this press starts; the axis's next command lifts it. A
  // command ends a jog of its axis.
  void axisButton(Axis& axis, std::optional<double> maxSpeed = std::nullopt);
  void nudge(Axis& axis, int delta);
  void zero(Axis& axis);
  void pressTarget(int index);
  void startSequence() { sequence_.start(); }
  void startAutomation() { sequence_.startAutomation(); }
  void energize();
  void stop();
  void toggleSaver();

  // Hold-to-jog (control/controller_jog.cpp): `axis` moves at
  // `stepsPerSecond` (signed; without a profile only its sign counts: one
  // step a tick) until `lease` runs out, unless `client` asks again. 0 ends
  // the jog. Every end is announced (a `jogEnded` change) and the axis
  // stops: on its ramp under a profile, at once otherwise.
  void jog(Axis& axis, const std::string& client, double stepsPerSecond, std::chrono::milliseconds lease);
  // `client` has gone: its jogs end.
  void endJogsOf(const std::string& client);
  const Jogging& jogging() const { return jogging_; }

  PanelModel& panel() { return panel_; }
  const PanelModel& panel() const { return panel_; }
  ChangeHub& changes() { return changes_; }
  Axis& horizontal() { return horizontal_; }
  Axis& vertical() { return vertical_; }

  // The features, read-only, for the state table.
  const CoilOutput& coils() const { return coils_; }
  const Axis& horizontal() const { return horizontal_; }
  const Axis& vertical() const { return vertical_; }
  const Targets& targets() const { return targets_; }
  const Sequence& sequence() const { return sequence_; }
  const Power& power() const { return power_; }

  // What outlives a restart (control/controller_kept_state.cpp). `restore`
  // runs right after start-up: the fields show the kept texts, the saver is
  // set without a cue, and each axis stands at its kept position, commanded
  // and actual alike, with its kept phase.
  KeptState keptState() const;
  bool keptSettingsEqual(const KeptState& kept) const;  // Texts and saver only, without copies.
  void restore(const KeptState& kept);
  // `observer` (null: none) hears of every handled event and of the close.
  void observeEvents(EventObserver* observer) { observer_ = observer; }
  // Called by the event boundary (ControllerAccess) when an event's handler
  // has returned normally.
  void eventHandled() {
    if (observer_ != nullptr) observer_->eventHandled();
  }

 private:
  bool bothAtRest() const { return horizontal_.atRest() && vertical_.atRest(); }
  int indexOf(const Axis& axis) const { return &axis == &horizontal_ ? 0 : 1; }
  Axis& axisAt(int index) { return index == 0 ? horizontal_ : vertical_; }
  // Jogs at the start of each step tick: leases that ran out end, and
  // without a profile each jogged axis is given its next step.
  void jogTick();
  void endJog(int axis, const char* reason);
  // Sets a jogged axis off towards the end of its travel in its lease's
  // direction (the next step, without a profile).
  void jogOn(int axis);
  // An axis that moved and now stands is announced (a `moved` change);
  // `forgetMoves` takes the axes as they are now without announcing (Zero
  // Calc, a restore: the axis stands where it was put, not arrived).
  void noteArrivals();
  void forgetMoves();
  void advanceSequence();
  void updateClockFields();
  void countDownSaver();

  PanelModel panel_;
  const Clock& clock_;
  ChangeHub changes_;
  CoilOutput coils_;
  Axis horizontal_;
  Axis vertical_;
  Targets targets_;
  Sequence sequence_;
  Power power_;
  Cues cues_;
  std::function<void()> onClosed_;
  std::optional<MountProfile> profile_;
  std::unique_ptr<ProfileMotion> motion_;
  bool releaseAtRest_ = false;          // STOP under a profile: the coils go off once both axes stand.
  bool wasMoving_[2] = {false, false};  // Horizontal, vertical: as last noted.
  Jogging jogging_;
  EventObserver* observer_ = nullptr;
  std::string stepIntervalText_;  // The step timer's interval never changes.
  bool stepTickRunning_ = false;
  bool closed_ = false;
};
