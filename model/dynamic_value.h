#pragma once
#include <compare>
#include <cstdint>

// A variable whose kind is that of what was last stored in it: never assigned
// (empty), a whole number or a double. The rules the controller relies on:
//  1. empty reads as the integer 0 in arithmetic, And/Or and comparisons;
//  2. a whole-number constant stores an integer, and +1/-1 keeps it one;
//     a double stays a double until something else is stored;
//  3. values of different kinds compare by value (2.5 > 2, 2.5 < 3, equal to neither);
//  4. And and Or work on two's-complement bits (-1 And 3 is 3).
class DynamicValue {
 public:
  enum class Kind { Empty, Integer, Double };

  DynamicValue() = default;
  DynamicValue(int whole) : kind_(Kind::Integer), integer_(whole) {}
  DynamicValue(double number) : kind_(Kind::Double), double_(number) {}

  Kind kind() const { return kind_; }
  bool isEmpty() const { return kind_ == Kind::Empty; }
  // The value as a number; empty reads as 0. (Inline: the step tick reads
  // it a dozen times.)
  double number() const {
    return kind_ == Kind::Integer ? double(integer_) : kind_ == Kind::Double ? double_ : 0.0;
  }
  // The value as a whole number, a double rounded half to even (as the
  // platform's conversion to a whole number does).
  std::int32_t whole() const {
    if (kind_ != Kind::Double) return kind_ == Kind::Integer ? integer_ : 0;
    return roundedWhole();
  }
  // Only meaningful for Kind::Integer.
  std::int32_t integer() const { return integer_; }
  double asDouble() const { return double_; }

  DynamicValue operator+(int step) const;
  DynamicValue operator-(int step) const { return *this + (-step); }
  DynamicValue operator&(int mask) const { return DynamicValue(whole() & mask); }
  DynamicValue operator|(int bits) const { return DynamicValue(whole() | bits); }

  friend bool operator==(const DynamicValue& a, const DynamicValue& b) { return a.number() == b.number(); }
  friend std::partial_ordering operator<=>(const DynamicValue& a, const DynamicValue& b) {
    return a.number() <=> b.number();
  }

 private:
  std::int32_t roundedWhole() const;

  Kind kind_ = Kind::Empty;
  std::int32_t integer_ = 0;
  double double_ = 0;
};
