#pragma once
// The clock fields' texts, from one wall-clock reading.
#include <string>

#include "model/local_date_time.h"

// Seconds since local midnight, with the milliseconds, as a 32-bit float.
float SecondsSinceMidnight(const LocalDateTime& t);
// The date alone, in the process locale's short date format (LC_TIME "%x").
std::string ShortDateText(const LocalDateTime& t);
// The time of day to the second, in the process locale's time format (LC_TIME
// "%X", with the morning/afternoon marker where the region uses one).
std::string TimeOfDayText(const LocalDateTime& t);
