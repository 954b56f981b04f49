#include "persist/state_keeper.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "persist/durable_file.h"

namespace {

std::string TimeText(const LocalDateTime& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", t.year, t.month, t.day, t.hour,
                t.minute, t.second, t.millisecond);
  return text;
}

}  // namespace

StateKeeper::StateKeeper(Controller& controller, const Clock& clock, StateSettings settings, Say say)
    : controller_(controller), clock_(clock), settings_(std::move(settings)), say_(std::move(say)) {}

StateKeeper::~StateKeeper() {
  // Not a close: a run that ends on an error keeps the file as last written
  // (a "moving" mark included, which is then the truth).
  if (mode_ != Mode::Idle) controller_.observeEvents(nullptr);
}

std::unique_ptr<StateKeeper> StartKeeping(Controller& controller, const Clock& clock, StateSettings settings,
                                          StateKeeper::Say say) {
  auto keeper = std::make_unique<StateKeeper>(controller, clock, std::move(settings), std::move(say));
  keeper->restore();
  return keeper;
}

void StateKeeper::restore() {
  if (settings_.file.empty() || mode_ != Mode::Idle) return;
  mode_ = Mode::Saving;
  const std::string folder = FolderOf(settings_.file);
  std::string error;
  if (!MakeFolder(folder, error)) {
    cannotSave(error);
  } else {
    switch (lock_.take(settings_.file + ".lock", error)) {
      case StateLock::Outcome::Held:
        if (::access(folder.c_str(), W_OK) != 0)
          cannotSave("the folder " + folder + " cannot be written: " + std::strerror(errno));
        break;
      case StateLock::Outcome::Busy:
        say_("another stepper-panel is using the saved state " + settings_.file +
             "; this one runs without saving its state.");
        mode_ = Mode::NotSaving;
        break;
      case StateLock::Outcome::Failed: cannotSave(error); break;
    }
  }
  readFile();
  // From here on the file holds what the panel shows; a "moving" mark read
  // from it stays on the disk until this run has something new to write.
  written_ = controller_.keptState();
  writtenMoving_ = false;
  lastWrite_ = lastPositionWrite_ = clock_.sinceStart() - kCheckpointSpacing;
  controller_.observeEvents(this);  // Not saving still says so again at close.
}

void StateKeeper::readFile() {
  const SmallFile read = ReadSmallFile(settings_.file, kMaxFileBytes);
  if (read.outcome == SmallFile::Outcome::Missing) return;  // A fresh start.
  if (read.outcome == SmallFile::Outcome::Failed) return badFile(read.error);
  ParsedState parsed = ParseStateFile(read.bytes, limits());
  switch (parsed.verdict) {
    case ParsedState::Verdict::Invalid: return badFile(parsed.problem);
    case ParsedState::Verdict::Newer:
      say_("the saved state " + settings_.file + " was written by a newer stepper-panel (format version " +
           std::to_string(parsed.version) + "; this one knows version " +
           std::to_string(kStateFormatVersion) +
           "): it is left untouched, and this run starts from the defaults and does not save its state.");
      mode_ = Mode::NotSaving;
      return;
    case ParsedState::Verdict::Valid: break;
  }
  entries_ = std::move(parsed.entries);
  const auto entry = entries_.find(settings_.portKey);
  if (entry != entries_.end() && !settings_.fresh) useEntry(entry->second);
}

void StateKeeper::useEntry(const SavedEntry& entry) {
  controller_.restore(entry.state);
  if (!entry.moving) return;
  estimate_ = true;
  estimateNotice_ = "the last run ended during a move (saved state " + settings_.file +
                    "), so the positions shown, horizontal " +
                    std::to_string(entry.state.horizontal.position) + " and vertical " +
                    std::to_string(entry.state.vertical.position) +
                    ", are only an estimate. Check the mount: bring each axis to its zero mark and press its "
                    "Zero Calc.";
  say_(estimateNotice_);
}

void StateKeeper::badFile(const std::string& reason) {
  const std::string head = "the saved state " + settings_.file + " cannot be used (" + reason + ")";
  if (mode_ != Mode::Saving) {
    say_(head + "; the panel starts from its defaults and leaves the file as it is.");
    return;
  }
  std::string error;
  const auto aside = SetAside(settings_.file, clock_.localNow(), error);
  if (aside) {
    say_(head + "; it was moved to " + *aside + ", and the panel starts from its defaults.");
    return;
  }
  say_(head + " and " + error + "; the panel starts from its defaults and does not save over it.");
  mode_ = Mode::NotSaving;
}

void StateKeeper::cannotSave(const std::string& why) {
  failure_ = why;
  mode_ = Mode::NotSaving;
  say_("cannot save the panel's state (" + why + "); the panel keeps working without saving it.");
}

PositionLimits StateKeeper::limits() const {
  // The horizontal count stays within the travel limits set at start-up.
  PositionLimits limits;
  const double lower = controller_.horizontal().lowerLimit().number();
  const double upper = controller_.horizontal().upperLimit().number();
  if (lower < upper) {
    limits.horizontalMin = int(std::ceil(lower));
    limits.horizontalMax = int(std::floor(upper));
  }
  return limits;
}

void StateKeeper::eventHandled() {
  if (mode_ != Mode::Saving) return;
  const Controller& c = controller_;
  const auto now = clock_.sinceStart();
  const bool settingsDue = !c.keptSettingsEqual(written_) && now - lastWrite_ >= kSettingsSpacing;
  const bool atRest = c.horizontal().atRest() && c.vertical().atRest();
  if (c.coils().energized() && !atRest) {
    // The motors may move: marked before the move's first step reaches the
    // port (that step comes in a later event, control/event_observer.h).
    if (!writtenMoving_ || settingsDue) save(c.keptState(), true);
    return;
  }
  // The motors stand still. With the coils off mid-move the count runs on to
  // its goal while the rotors stay: the file keeps where they stopped until
  // the count settles.
  const bool placeChanged = atRest && (PlaceOf(c.horizontal()) != written_.horizontal ||
                                       PlaceOf(c.vertical()) != written_.vertical);
  const bool restDue = writtenMoving_ || placeChanged;
  if (restDue && (!c.sequence().running() || now - lastPositionWrite_ >= kCheckpointSpacing)) {
    save(c.keptState(), false);
  } else if (settingsDue) {
    KeptState state = c.keptState();  // New texts, the place as last written.
    state.horizontal = written_.horizontal;
    state.vertical = written_.vertical;
    save(state, writtenMoving_);
  }
}

void StateKeeper::closing() {
  // The steps end here; the coils keep the last byte, so the rotors stand at
  // the counts.
  if (mode_ == Mode::Saving) save(controller_.keptState(), false);
  if (!failure_.empty())
    say_("the panel's state was not saved to " + settings_.file + " (" + failure_ + ").");
  controller_.observeEvents(nullptr);
  mode_ = Mode::Idle;
}

void StateKeeper::save(const KeptState& state, bool moving) {
  const auto now = clock_.sinceStart();
  entries_[settings_.portKey] = SavedEntry{state, moving, TimeText(clock_.localNow())};
  std::string error;
  if (!WriteDurably(settings_.file, StateFileText(entries_), error)) return cannotSave(error);
  ++writes_;
  if (moving != writtenMoving_ || state.horizontal != written_.horizontal ||
      state.vertical != written_.vertical)
    lastPositionWrite_ = now;
  lastWrite_ = now;
  written_ = state;
  writtenMoving_ = moving;
}
