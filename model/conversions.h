#pragma once
// How panel text becomes numbers and numbers become panel text. Pure
// functions, independent of the process locale: the point is the only
// decimal separator read or written, whatever the region says.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/dynamic_value.h"

// The longest leading numeral of `text` as the nearest double: leading blanks
// and tabs skipped, an optional sign, digits with at most one point, an
// optional exponent (E or e, optional sign, digits). Anything else ends the
// numeral (a comma too); no digit at all reads as 0. Numerals beyond the
// range of a double read as an infinity of their sign.
double ReadNumber(std::string_view text);

// Rounds to the nearest whole number, halfway cases to the even one. Empty
// when the result lies outside -32768..32767 or `value` is not finite.
std::optional<std::int16_t> RoundToInt16(double value);

// Field text: integers as plain digits with a leading minus when negative;
// doubles and floats as the shortest plain decimal text that reads back as the
// same value ("26", "2.5", "0.30000000000000004", "52345.67"), never with an
// exponent; an empty dynamic value as the empty text.
std::string NumberText(std::int32_t value);
std::string NumberText(double value);
std::string NumberText(float value);
std::string NumberText(const DynamicValue& value);
inline std::string NumberText(std::int16_t value) { return NumberText(std::int32_t{value}); }
