/*
 * Checks the panel's text-to-number and number-to-text rules. ReadNumber takes only a leading
 * decimal numeral. RoundToInt16 rounds ties to even and refuses anything outside the 16-bit range.
 * NumberText writes the shortest plain decimal that reads back the same. None of them depends on
 * the C locale.
 */
#include "model/conversions.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
}

// A numeral is optional blanks, one sign, digits with at most one point, and an exponent only if
// digits follow it and its sign, so "2e+" reads 2. Anything unreadable reads 0, overflow reads as
// infinity and underflow as 0.
TEST(ReadNumber, LeadingNumeralRule) {
  const struct {
    const char* text;
    double expected;
  } cases[] = {
      {"", 0},
      {"12abc", 12},
      {"  -4", -4},
      {"\t 7", 7},
      {"2.5", 2.5},
      {"1,5", 1},
      {"2.5e1", 25},
      {"+7", 7},
      {"abc", 0},
      {"-", 0},
      {"+", 0},
      {".", 0},
      {".5", 0.5},
      {"5.", 5},
      {"1.2.3", 1.2},
      {"2e", 2},
      {"2e+", 2},
      {"2E-1", 0.2},
      {"1e400", kInf},
      {"-1e400", -kInf},
      {"1e-400", 0},
      {"inf", 0},
      {"nan", 0},
      {"0x10", 0},
      {"- 4", 0},
      {"4 5", 4},
      {"0.1", 0.1},
      {"00012", 12},
      {"1e39", 1e39},
      {"0e999999", 0},
      {"0.0001e402", kInf},
      {"123456789012345678901234567890", 1.2345678901234568e29},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadNumber(c.text), c.expected) << '"' << c.text << '"';
}

// Under a region whose decimal separator is the comma, the C library's strtod
// reads "1,5" as 1.5; the panel reads the point only, whatever the region.
TEST(ReadNumber, IgnoresTheProcessLocale) {
  // setlocale's result may be overwritten by the next call, so it is copied before switching; when
  // the switch fails the locale is unchanged, and the skip needs no restore.
  const char* previous = std::setlocale(LC_ALL, nullptr);
  const std::string saved = previous ? previous : "C";
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no de_DE.UTF-8 locale";
  EXPECT_EQ(ReadNumber("1,5"), 1);
  EXPECT_EQ(ReadNumber("2.5"), 2.5);
  EXPECT_EQ(NumberText(2.5), "2.5");
  EXPECT_EQ(NumberText(52345.67f), "52345.67");
  std::setlocale(LC_ALL, saved.c_str());
}

// 32767.5 ties to 32768, one past the range, so it is refused, while -32768.5 ties to -32768 and
// is kept.
TEST(RoundToInt16, TiesToEvenAndOverflow) {
  const struct {
    double value;
    std::optional<std::int16_t> expected;
  } cases[] = {
      {2.5, 2},           {3.5, 4},       {-2.5, -2},  {-0.5, 0},  {32767.4, 32767},   {32767.5, {}},
      {-32768.5, -32768}, {-32768.6, {}}, {1e300, {}}, {kInf, {}}, {std::nan(""), {}}, {2.4999, 2},
  };
  for (const auto& c : cases) EXPECT_EQ(RoundToInt16(c.value), c.expected) << c.value;
}

// A float is written from its own value, 52345.67 and not the longer double expansion, and an
// empty DynamicValue is written as empty text.
TEST(NumberText, ShortestPlainDecimal) {
  EXPECT_EQ(NumberText(26.0), "26");
  EXPECT_EQ(NumberText(-1.0), "-1");
  EXPECT_EQ(NumberText(-4.0), "-4");
  EXPECT_EQ(NumberText(2.5), "2.5");
  EXPECT_EQ(NumberText(0.1 + 0.2), "0.30000000000000004");
  EXPECT_EQ(NumberText(1e21), "1000000000000000000000");
  EXPECT_EQ(NumberText(-0.0), "0");
  EXPECT_EQ(NumberText(52345.67f), "52345.67");
  EXPECT_EQ(NumberText(52207.25f), "52207.25");
  EXPECT_EQ(NumberText(std::int32_t{50}), "50");
  EXPECT_EQ(NumberText(std::int16_t{-25}), "-25");
  EXPECT_EQ(NumberText(DynamicValue()), "");
  EXPECT_EQ(NumberText(DynamicValue(3)), "3");
  EXPECT_EQ(NumberText(DynamicValue(2.5)), "2.5");
  // Every double reads back as itself.
  for (double v : {1e-7, 123.456, 1.0 / 3, 1e300, -7.25e-5}) EXPECT_EQ(ReadNumber(NumberText(v)), v) << v;
  EXPECT_EQ(ReadNumber(NumberText(kInf)), kInf);
}
