#pragma once

// A local wall-clock reading, to the millisecond.
struct LocalDateTime {
  int year = 2005, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};
