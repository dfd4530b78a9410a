// Decimal18: the exact decimal numbers the table overlay adds, a sign, a
// mantissa of up to 18 decimal digits and a decimal exponent. No binary
// floating point anywhere: 0.05 + 0.05 is 0.1 to the last digit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace toolbox {

inline constexpr int DECIMAL_DIGITS = 18;
inline constexpr uint64_t DECIMAL_LIMIT = 1'000'000'000'000'000'000ULL;  // 10^18

struct Decimal18 {
  bool negative = false;
  uint64_t mantissa = 0;  // below 10^18
  int exponent = 0;       // the value is mantissa x 10^exponent
  bool operator==(const Decimal18&) const = default;
};

// Reads a number the way the overlay reads a cell: blanks first, one sign,
// digits with at most one '.', an E/D exponent with its sign; 18 significant
// digits kept (the 19th rounds half up), what follows ends the number.
Decimal18 parse_decimal(std::string_view text);

// a + b, exact while the result fits 18 digits; beyond, the lowest digits
// are dropped with rounding half up.
Decimal18 add_decimal(const Decimal18& a, const Decimal18& b);
Decimal18 negate_decimal(Decimal18 value);

// The digits with a '-' for a negative number and a point where the
// exponent puts it (trailing zeros after it dropped); an exponent that is
// left over is written as e+N or e-N.
std::string format_decimal(const Decimal18& value);

}  // namespace toolbox
