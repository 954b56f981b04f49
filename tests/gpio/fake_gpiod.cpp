// The libgpiod v1 functions the GPIO backend calls, over fake_gpiod::State.
// gpiod_line_bulk_init and gpiod_line_bulk_add are static inline in the
// header, so the backend's own copies fill the bulk these lines go into.
#include "tests/gpio/fake_gpiod.h"

#include <gpiod.h>

#include <cerrno>
#include <deque>
#include <memory>

// The handle a bulk points to: its chip and offset, which Info uses to find the line in the chip's
// copied table.
struct gpiod_line {
  gpiod_chip* chip;
  unsigned offset;
};

// Lines live in a deque because push_back there never moves existing elements, so pointers already
// added to a bulk stay valid when later lookups add more.
struct gpiod_chip {
  fake_gpiod::Chip info;  // A copy, as the kernel reports it at open time.
  std::deque<gpiod_line> lines;
};

namespace fake_gpiod {

// Built on first use and shared by every fake function, so the test and the backend see the same
// State.
State& state() {
  static State current;
  return current;
}

// Replaces everything with a default State: the set-up, the injected failures, the recordings and
// both counters.
void reset() { state() = State(); }

}  // namespace fake_gpiod

namespace {

using fake_gpiod::state;

// True (with errno set) when the test made `function` fail.
bool Fails(const std::string& function) {
  // Only an entry keyed by this exact function name counts, and its errno is stored so the caller
  // reads it as if the library had failed.
  const auto found = state().failures.find(function);
  if (found == state().failures.end()) return false;
  errno = found->second;
  return true;
}

// The call is recorded before the failure check, so failed opens show in calls too. The first chip
// whose label (or name) equals key wins; a match raises openChips and hands out a copy of that
// chip's info, and no match fails with ENOENT.
gpiod_chip* Open(const std::string& function, const std::string& key, bool byLabel) {
  state().calls.push_back(function + " " + key);
  if (Fails(function)) return nullptr;
  for (const fake_gpiod::Chip& chip : state().chips) {
    if ((byLabel ? chip.label : chip.name) != key) continue;
    ++state().openChips;
    return new gpiod_chip{chip, {}};
  }
  errno = ENOENT;
  return nullptr;
}

// Null for offsets the chip's table does not list, which counts as a free line.
const fake_gpiod::Line* Info(const gpiod_line* line) {
  const auto found = line->chip->info.lines.find(line->offset);
  return found == line->chip->info.lines.end() ? nullptr : &found->second;
}

}  // namespace

gpiod_chip* gpiod_chip_open_by_name(const char* name) { return Open(__func__, name, false); }

gpiod_chip* gpiod_chip_open_by_label(const char* label) { return Open(__func__, label, true); }

void gpiod_chip_close(gpiod_chip* chip) {
  state().calls.push_back(std::string(__func__) + " " + chip->info.name);
  --state().openChips;
  delete chip;
}

const char* gpiod_chip_name(gpiod_chip* chip) { return chip->info.name.c_str(); }

const char* gpiod_chip_label(gpiod_chip* chip) { return chip->info.label.c_str(); }

unsigned gpiod_chip_num_lines(gpiod_chip* chip) { return chip->info.lineCount; }

// The bulk is reset first; each offset must be below lineCount, so offset 54 on a 54-line chip
// fails with EINVAL.
int gpiod_chip_get_lines(gpiod_chip* chip, unsigned* offsets, unsigned count, gpiod_line_bulk* bulk) {
  state().calls.push_back(__func__);
  if (Fails(__func__)) return -1;
  gpiod_line_bulk_init(bulk);
  for (unsigned i = 0; i < count; ++i) {
    if (offsets[i] >= chip->info.lineCount) {
      errno = EINVAL;
      return -1;
    }
    chip->lines.push_back({chip, offsets[i]});
    gpiod_line_bulk_add(bulk, &chip->lines.back());
  }
  return 0;
}

// Busy lines are checked before anything is recorded, so an EBUSY leaves earlier recordings as
// they were. The chip is read from the first line, so the bulk must not be empty.
int gpiod_line_request_bulk_output(gpiod_line_bulk* bulk, const char* consumer, const int* levels) {
  state().calls.push_back(__func__);
  if (Fails(__func__)) return -1;
  for (unsigned i = 0; i < bulk->num_lines; ++i) {
    const fake_gpiod::Line* info = Info(bulk->lines[i]);
    if (info != nullptr && info->used) {
      errno = EBUSY;
      return -1;
    }
  }
  fake_gpiod::State& s = state();
  s.requestedChip = bulk->lines[0]->chip->info.name;
  s.requestedLines.clear();
  s.initialLevels.clear();
  for (unsigned i = 0; i < bulk->num_lines; ++i) {
    s.requestedLines.push_back(bulk->lines[i]->offset);
    s.initialLevels.push_back(levels[i]);
  }
  s.consumer = consumer;
  ++s.heldRequests;
  return 0;
}

int gpiod_line_set_value_bulk(gpiod_line_bulk* bulk, const int* levels) {
  state().calls.push_back(__func__);
  if (Fails(__func__)) return -1;
  std::map<unsigned, int> write;
  // One map per call: lines {17, 18} with levels {0, 1} record {17: 0, 18: 1}.
  for (unsigned i = 0; i < bulk->num_lines; ++i) write[bulk->lines[i]->offset] = levels[i];
  state().writes.push_back(write);
  return 0;
}

// Only the counter changes; the tests check that it returns to zero.
void gpiod_line_release_bulk(gpiod_line_bulk* /*bulk*/) {
  state().calls.push_back(__func__);
  --state().heldRequests;
}

bool gpiod_line_is_used(gpiod_line* line) {
  const fake_gpiod::Line* info = Info(line);
  return info != nullptr && info->used;
}

const char* gpiod_line_consumer(gpiod_line* line) {
  const fake_gpiod::Line* info = Info(line);
  // An empty consumer comes back as null, as for a holder that gave no name.
  return info == nullptr || info->consumer.empty() ? nullptr : info->consumer.c_str();
}
