// Decimal18: reading cell numbers, exact sums, and the text written back.
#include "toolbox/decimal.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace toolbox {
namespace {

std::string sum_of(const char* a, const char* b) {
  return format_decimal(add_decimal(parse_decimal(a), parse_decimal(b)));
}

TEST(DecimalTest, ReadAndWrittenBack) {
  const struct {
    const char* text;
    const char* written;
  } cases[] = {
      {"  12", "12"},
      {"-3", "-3"},
      {"+7", "7"},
      {"0.05", "0.05"},
      {"1.50", "1.5"},
      {"007", "7"},
      {"100", "100"},
      {"1.5E+3", "1500"},
      {"25e-2", "0.25"},
      {"12 34", "12"},   // a blank ends the number
      {"3-4", "3"},      // so does a sign after it
      {"1.2.3", "1.2"},  // and a second point
      {"12abc", "12"},   // and any other character
      {"", "0"},
      {"-0", "0"},
      {"123456789012345678", "123456789012345678"},
      {"1234567890123456789", "123456789012345679e+1"},  // the 19th digit rounds
      {"0.1234567890123456789", "0.123456789012345679"},
      {"5E+30", "500000000000000000e+13"},
      {"5E-25", "0.00000000000000000005e-5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(format_decimal(parse_decimal(c.text)), c.written);
  }
}

TEST(DecimalTest, Sums) {
  const struct {
    const char* a;
    const char* b;
    const char* sum;
  } cases[] = {
      {"1.5", "2.25", "3.75"},
      {"0.05", "0.05", "0.1"},
      {"10", "3", "13"},
      {"10", "-3", "7"},
      {"-2.5", "2.5", "0"},
      {"999999999999999999", "1", "100000000000000000e+1"},
      {"0.000001", "1000000", "1000000.000001"},
      {"1E+20", "1", "100000000000000000e+3"},  // 1 is below the last kept digit
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " + " + c.b);
    EXPECT_EQ(sum_of(c.a, c.b), c.sum);
  }
  EXPECT_EQ(format_decimal(add_decimal(parse_decimal("10"), negate_decimal(parse_decimal("-3")))),
            "13");
}

// Ten thousand amounts of cents: the sum is exact to the last cent, as an
// integer count of cents says.
TEST(DecimalTest, ManyRowsSumExactly) {
  std::mt19937 random(42);
  Decimal18 sum;
  long long cents = 0;
  for (int row = 0; row < 10000; ++row) {
    const long long amount = static_cast<long long>(random() % 2000000) - 500000;
    cents += amount;
    const long long whole = (amount < 0 ? -amount : amount) / 100;
    const long long part = (amount < 0 ? -amount : amount) % 100;
    const std::string text = std::string(amount < 0 ? "-" : "") + std::to_string(whole) + "." +
                             (part < 10 ? "0" : "") + std::to_string(part);
    sum = add_decimal(sum, parse_decimal(text));
  }
  const long long magnitude = cents < 0 ? -cents : cents;
  std::string expected = std::to_string(magnitude / 100);
  if (magnitude % 100 != 0) {
    const long long part = magnitude % 100;
    expected += "." + std::string(part < 10 ? "0" : "") + std::to_string(part);
    while (expected.back() == '0') expected.pop_back();
  }
  if (cents < 0) expected = "-" + expected;
  EXPECT_EQ(format_decimal(sum), expected);
}

}  // namespace
}  // namespace toolbox
