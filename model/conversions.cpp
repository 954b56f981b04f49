#include "model/conversions.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The decimal exponent of the numeral's first significant digit (for "0.05e3",
// 1), used when std::from_chars reports a numeral out of range, to tell too
// large from too small. Empty when every digit is zero.
std::optional<long long> leadingDigitExponent(std::string_view mantissa, long long exponent) {
  const std::size_t point = mantissa.find('.');
  const long long integerDigits =
      static_cast<long long>(point == std::string_view::npos ? mantissa.size() : point);
  long long digitIndex = 0;
  for (char c : mantissa) {
    if (c == '.') continue;
    if (c != '0') return exponent + integerDigits - 1 - digitIndex;
    ++digitIndex;
  }
  return std::nullopt;
}

// Plain decimal text of a floating-point value: a negative zero shows as 0,
// and an infinity (only from numerals beyond a double's range) as a numeral
// that reads back as the same infinity.
template <typename Float>
std::string plainDecimal(Float value) {
  if (std::isinf(value)) return value > 0 ? "1e999" : "-1e999";
  if (value == 0) return "0";
  char buffer[400];  // The largest double in plain notation has 309 digits.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  return std::string(buffer, result.ptr);
}

}  // namespace

double ReadNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

  const std::size_t mantissaStart = i;
  bool seenDigit = false, seenPoint = false;
  for (; i < text.size(); ++i) {
    if (isDigit(text[i])) {
      seenDigit = true;
    } else if (text[i] == '.' && !seenPoint) {
      seenPoint = true;
    } else {
      break;
    }
  }
  if (!seenDigit) return 0;
  const std::string_view mantissa = text.substr(mantissaStart, i - mantissaStart);

  // The exponent counts only when at least one digit follows the E.
  long long exponent = 0;
  std::size_t numeralEnd = i;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    bool negativeExponent = false;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) negativeExponent = text[j++] == '-';
    if (j < text.size() && isDigit(text[j])) {
      for (; j < text.size() && isDigit(text[j]); ++j)
        if (exponent < 100000000) exponent = exponent * 10 + (text[j] - '0');
      if (negativeExponent) exponent = -exponent;
      numeralEnd = j;
    }
  }

  // std::from_chars reads the C-locale form whatever the process locale is.
  const std::string_view numeral = text.substr(mantissaStart, numeralEnd - mantissaStart);
  double value = 0;
  const auto [end, error] =
      std::from_chars(numeral.data(), numeral.data() + numeral.size(), value, std::chars_format::general);
  (void)end;
  if (error == std::errc::result_out_of_range) {
    const auto magnitude = leadingDigitExponent(mantissa, exponent);
    value = magnitude && *magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return negative ? -value : value;
}

std::optional<std::int16_t> RoundToInt16(double value) {
  // The default floating-point rounding mode rounds halfway cases to even.
  const double rounded = std::nearbyint(value);
  if (!(rounded >= -32768.0 && rounded <= 32767.0)) return std::nullopt;
  return static_cast<std::int16_t>(rounded);
}

std::string NumberText(std::int32_t value) {
  char buffer[16];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string NumberText(double value) { return plainDecimal(value); }

std::string NumberText(float value) { return plainDecimal(value); }

std::string NumberText(const DynamicValue& value) {
  switch (value.kind()) {
    case DynamicValue::Kind::Integer: return NumberText(value.integer());
    case DynamicValue::Kind::Double: return NumberText(value.asDouble());
    case DynamicValue::Kind::Empty: break;
  }
  return "";
}
