/*
 * Turns a LocalDateTime reading into the panel's clock texts. The date and time fields are copied
 * into a std::tm and formatted by strftime under the process locale, while the seconds count is
 * worked out directly.
 */
#include "model/clock_text.h"

#include <ctime>

namespace {
std::string formatted(const LocalDateTime& t, const char* format) {
  std::tm fields{};
  fields.tm_year = t.year - 1900;
  fields.tm_mon = t.month - 1;
  fields.tm_mday = t.day;
  fields.tm_hour = t.hour;
  fields.tm_min = t.minute;
  fields.tm_sec = t.second;
  // A tm_isdst of -1 leaves the daylight-saving decision to mktime.
  fields.tm_isdst = -1;
  // Lets strftime know the weekday, which some regional formats show.
  std::tm normalised = fields;
  if (std::mktime(&normalised) != -1) fields.tm_wday = normalised.tm_wday;
  char buffer[128];
  // strftime returns 0 when the text does not fit in 128 bytes, which gives an empty string.
  const std::size_t length = std::strftime(buffer, sizeof buffer, format, &fields);
  return std::string(buffer, length);
}
}  // namespace

float SecondsSinceMidnight(const LocalDateTime& t) {
  const double seconds = t.hour * 3600.0 + t.minute * 60.0 + t.second + t.millisecond / 1000.0;
  return static_cast<float>(seconds);
}

std::string ShortDateText(const LocalDateTime& t) { return formatted(t, "%x"); }

std::string TimeOfDayText(const LocalDateTime& t) { return formatted(t, "%X"); }
