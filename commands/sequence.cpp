// The A-B-C-D sequence, automation cycles, and the sequence's wait.
#include <cmath>

#include "core/form1.h"
#include "panel/clock_text.h"
#include "panel/conversions.h"

void Form1::cmd_SEQUENCE_Click() {
  sequence_active = 1;
  sequence = 1;
}

void Form1::cmd_AUTO_Click() {
  // A count no 16-bit variable can hold refuses the press before anything changes.
  const auto wanted = RoundToInt16(ReadNumber(txt_CYCLE.Text()));
  if (!wanted) return MarkRefused(txt_CYCLE);
  MarkAccepted(txt_CYCLE);
  cycle = 0;
  cycle_set = *wanted;
  txt_AUTO.setBackColor(colour::kCyan);
  txt_AUTO.setText(NumberText(std::int16_t{0}));
  cmd_SEQUENCE_Click();
}

void Form1::SequenceSection() {
  if (sequence_active != 1 || position_actual_H != position_command_H ||
      position_actual_V != position_command_V)
    return;

  // Act on a copy: a press of Sequence or Automation during the wait sets
  // `sequence` back to 1, and the increment below then applies to that.
  const DynamicValue leg = sequence;
  if (leg == 1) {
    WaitSeconds(0.25f);
    cmd_A_Click();
  } else if (leg == 2) {
    WaitSeconds(0.25f);
    cmd_B_Click();
  } else if (leg == 3) {
    WaitSeconds(0.25f);
    cmd_C_Click();
  } else if (leg == 4) {
    WaitSeconds(0.25f);
    cmd_D_Click();
  }
  sequence = sequence + 1;

  if (sequence > 5) {  // The pass is over.
    if (cycle < cycle_set) {
      cycle = cycle + 1;
      txt_AUTO.setText(NumberText(cycle));
      delay = static_cast<float>(ReadNumber(txt_DELAY.Text()));
      // An intermission beyond a float's range would never end: refused, no pause.
      if (!std::isfinite(delay)) {
        delay = 0;
        MarkRefused(txt_DELAY);
      } else {
        MarkAccepted(txt_DELAY);
      }
      WaitSeconds(delay);
      cmd_SEQUENCE_Click();
    }
    if (cycle >= cycle_set) {
      sequence_active = 0;
      txt_AUTO.setBackColor(colour::kWhite);
      cmd_AUTO.setBackColor(colour::kGreen);
    }
  }
}

void Form1::BlinkSection() {
  if (sequence_active != 1) return;
  blink = blink == 0 ? 1 : 0;
  cmd_AUTO.setBackColor(blink == 0 ? colour::kWhite : colour::kGreen);
}

void Form1::WaitSeconds(float seconds) {
  current = SecondsSinceMidnight(clock_.localNow());
  // The elapsed time is measured on the monotonic clock, so a wait that spans
  // midnight (when the time of day starts again at 0) still ends on time.
  const auto start = clock_.sinceStart();
  const auto deadline = start + std::chrono::microseconds(static_cast<long long>(
                                    std::ceil(std::fmin(std::fmax(double{seconds}, 0.0), 1e12) * 1e6)));
  for (;;) {
    const double elapsed = std::chrono::duration<double>(clock_.sinceStart() - start).count();
    if (elapsed > double{seconds}) return;
    pump_.processPendingEvents(deadline);
  }
}
