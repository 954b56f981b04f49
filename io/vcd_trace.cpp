#include "io/vcd_trace.h"

namespace {
// One printable identifier per wire, D0 first.
constexpr char kWireId[8] = {'!', '"', '#', '$', '%', '&', '\'', '('};
}  // namespace

VcdTrace::VcdTrace(std::ostream& out, bool flushEachWrite) : out_(out), flushEachWrite_(flushEachWrite) {
  out_ << "$version stepper-panel parallel-port trace $end\n"
       << "$comment data register 888; D0..D3 horizontal coils, D4..D7 vertical coils $end\n"
       << "$timescale 1 us $end\n"
       << "$scope module parport $end\n";
  for (int bit = 0; bit < 8; ++bit) out_ << "$var wire 1 " << kWireId[bit] << " D" << bit << " $end\n";
  out_ << "$upscope $end\n$enddefinitions $end\n#0\n$dumpvars\n";
  for (char id : kWireId) out_ << '0' << id << '\n';
  out_ << "$end\n";
  out_.flush();
}

// A closing time stamp: readers sample a change only once time moves past it.
VcdTrace::~VcdTrace() { out_ << '#' << last_ + 1 << '\n' << std::flush; }

void VcdTrace::write(std::chrono::microseconds t, std::uint8_t byte) {
  if (byte == lines_) return;  // No line changes.
  const long long at = t.count() > last_ ? t.count() : last_ + 1;
  last_ = at;
  out_ << '#' << at << '\n';
  for (int bit = 0; bit < 8; ++bit) {
    const bool now = (byte >> bit) & 1;
    if (now != bool((lines_ >> bit) & 1)) out_ << (now ? '1' : '0') << kWireId[bit] << '\n';
  }
  lines_ = byte;
  if (flushEachWrite_) out_.flush();
}
