/*
 * Tests that a default DynamicValue acts as the integer zero in comparisons, arithmetic and And,
 * that arithmetic keeps a value's Integer or Double kind, that comparisons across kinds go by
 * numeric value, and that & and | work in two's complement.
 */
#include "model/dynamic_value.h"

#include <gtest/gtest.h>

TEST(DynamicValue, EmptyReadsAsIntegerZero) {
  const DynamicValue never;
  EXPECT_TRUE(never == 0);
  EXPECT_FALSE(never == 1);
  EXPECT_TRUE(never < 1);
  EXPECT_EQ((never & 3).integer(), 0);
  const DynamicValue up = never + 1;
  EXPECT_EQ(up.kind(), DynamicValue::Kind::Integer);
  EXPECT_EQ(up.integer(), 1);
  const DynamicValue down = never - 1;
  EXPECT_EQ(down.integer(), -1);
  EXPECT_EQ((down & 3).integer(), 3);  // Two's complement: -1 And 3 is 3.
}

TEST(DynamicValue, KindsStayAndCompareByValue) {
  const DynamicValue half = 2.5;
  EXPECT_EQ((half + 1).kind(), DynamicValue::Kind::Double);
  EXPECT_DOUBLE_EQ((half + 1).asDouble(), 3.5);
  EXPECT_EQ((DynamicValue(4) + 1).kind(), DynamicValue::Kind::Integer);

  struct Case {
    DynamicValue a, b;
    bool less, equal, greater;
  };
  const Case cases[] = {
      {2.5, 2, false, false, true},
      {2.5, 3, true, false, false},
      {2, 2.0, false, true, false},
      {DynamicValue(), 0.0, false, true, false},
      {DynamicValue(), -1, false, false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a < c.b, c.less) << c.a.number() << " vs " << c.b.number();
    EXPECT_EQ(c.a == c.b, c.equal) << c.a.number() << " vs " << c.b.number();
    EXPECT_EQ(c.a > c.b, c.greater) << c.a.number() << " vs " << c.b.number();
  }
}

TEST(DynamicValue, BitwiseOnWholeNumbers) {
  EXPECT_EQ((DynamicValue(17) & 240).integer(), 16);
  EXPECT_EQ(((DynamicValue(17) & 15) | 2).integer(), 3);
  EXPECT_EQ((DynamicValue(4) & 3).integer(), 0);
  // In two's complement -2 is ...11110, so And 3 leaves binary 10, which is 2.
  EXPECT_EQ((DynamicValue(-2) & 3).integer(), 2);
}
