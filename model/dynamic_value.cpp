#include "model/dynamic_value.h"

#include <cmath>

#include "model/program_error.h"

std::int32_t DynamicValue::roundedWhole() const {
  // The default floating-point rounding mode rounds halfway cases to even.
  const double rounded = std::nearbyint(double_);
  if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) throw ProgramError(6, "Overflow");
  return static_cast<std::int32_t>(rounded);
}

DynamicValue DynamicValue::operator+(int step) const {
  if (kind_ == Kind::Double) return DynamicValue(double_ + step);
  return DynamicValue(whole() + step);
}
