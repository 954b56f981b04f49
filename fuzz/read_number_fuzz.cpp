// ReadNumber against an independent reading of the same prefix rule: a
// regular expression finds the numeral, the C library's strtod in the "C"
// locale converts it. Any difference, or any crash, is a finding.
#include <locale.h>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

#include "model/conversions.h"

namespace {
double reference(const std::string& text) {
  static const std::regex numeral(R"([ \t]*([+-]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][+-]?[0-9]+)?))");
  static const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
  std::smatch match;
  if (!std::regex_search(text, match, numeral, std::regex_constants::match_continuous)) return 0;
  return strtod_l(match[1].str().c_str(), nullptr, c);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const double ours = ReadNumber(text);
  const double theirs = reference(text);
  if (!(ours == theirs) || std::signbit(ours) != std::signbit(theirs)) {
    std::fprintf(stderr, "ReadNumber(\"%s\") = %.17g, the reference reads %.17g\n", text.c_str(), ours,
                 theirs);
    std::abort();
  }
  // The text a number is written back as reads back as the same number.
  if (std::isfinite(ours) && ReadNumber(NumberText(ours)) != ours) std::abort();
  (void)RoundToInt16(ours);
  return 0;
}
