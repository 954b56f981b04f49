#pragma once
// What the owner's side of the engine (EngineAccess) needs of the engine:
// the panel as it was built, a way to post commands, and the changes.
#include <memory>
#include <string>
#include <vector>

#include "control/panel_access.h"
#include "engine/engine_batches.h"
#include "io/clock.h"

struct PanelSnapshot {
  std::vector<ElementView> elements;  // In the panel's order.
  std::vector<std::string> stateNames;
  std::vector<StateView> state;  // In stateNames order.
  MotionStatus motion;
};

class EngineLink {
 public:
  virtual ~EngineLink() = default;
  // Runs after every command posted before it; never blocks.
  virtual void post(EngineCommand command) = 0;
  // Every change since the last take, or null; never blocks.
  virtual std::unique_ptr<ChangeBatch> takeChanges() = 0;
  // Readable (POLLIN) when changes wait to be taken.
  virtual int changesFd() const = 0;
  virtual const PanelSnapshot& initial() const = 0;
  virtual const Clock& clock() const = 0;
};
