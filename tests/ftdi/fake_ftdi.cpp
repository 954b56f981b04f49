// The libftdi1 functions the FTDI backend calls, over fake_ftdi::State.
#include "tests/ftdi/fake_ftdi.h"

#include <ftdi.h>

#include <cstdio>

namespace fake_ftdi {

// A function-local static, so every fake function and the test share one State, built on first
// use.
State& state() {
  static State current;
  return current;
}

// Assigns a default State, which drops the boards, the failures and everything recorded.
void reset() { state() = State(); }

}  // namespace fake_ftdi

namespace {

using fake_ftdi::state;

// The failure the test set for `function`, or null.
const fake_ftdi::Failure* FailureOf(const char* function) {
  // Failures are keyed by function name, and the callers pass __func__, so a test keys them as
  // "ftdi_set_bitmode" or "ftdi_write_data".
  const auto found = state().failures.find(function);
  return found == state().failures.end() ? nullptr : &found->second;
}

// Stores the message that ftdi_get_error_string returns next, then passes the result code through.
int Fail(int result, const std::string& error) {
  state().errorString = error;
  return result;
}

}  // namespace

ftdi_context* ftdi_new() {
  // Counts live contexts so a test can check that each ftdi_new is matched by an ftdi_free.
  if (state().newFails) return nullptr;
  ++state().contexts;
  return new ftdi_context{};
}

void ftdi_free(ftdi_context* ftdi) {
  --state().contexts;
  delete ftdi;
}

int ftdi_usb_open_desc(ftdi_context* /*ftdi*/, int vendor, int product, const char* description,
                       const char* serial) {
  char ids[16];
  std::snprintf(ids, sizeof ids, "%04x:%04x", vendor, product);
  // The attempt is recorded before any board is looked at, so failed opens show up too; with no
  // serial the entry reads "0403:6001 serial -".
  state().opens.push_back(std::string(ids) + " serial " + (serial != nullptr ? serial : "-") +
                          (description != nullptr ? " description " + std::string(description) : ""));
  for (const fake_ftdi::Board& board : state().boards) {
    // The first board that matches vendor, product and, if one is given, serial decides the
    // outcome: a nonzero openResult is returned without trying later boards.
    if (vendor != 0x0403 || board.product != product) continue;
    if (serial != nullptr && board.serial != serial) continue;
    if (board.openResult != 0) return Fail(board.openResult, board.openError);
    ++state().openBoards;
    return 0;
  }
  return Fail(-3, "device not found");
}

int ftdi_usb_close(ftdi_context* /*ftdi*/) {
  --state().openBoards;
  return 0;
}

int ftdi_set_bitmode(ftdi_context* /*ftdi*/, unsigned char mask, unsigned char mode) {
  state().bitModes.push_back({mask, mode});
  if (const fake_ftdi::Failure* failure = FailureOf(__func__)) return Fail(failure->result, failure->error);
  return 0;
}

int ftdi_write_data(ftdi_context* /*ftdi*/, const unsigned char* buffer, int size) {
  // The size is recorded even when the write then fails; only a successful call appends the bytes
  // and returns the full size.
  state().writeSizes.push_back(size);
  if (const fake_ftdi::Failure* failure = FailureOf(__func__)) return Fail(failure->result, failure->error);
  for (int i = 0; i < size; ++i) state().bytes.push_back(buffer[i]);
  return size;
}

const char* ftdi_get_error_string(ftdi_context* /*ftdi*/) { return state().errorString.c_str(); }
