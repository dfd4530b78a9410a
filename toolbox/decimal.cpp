#include "toolbox/decimal.h"

namespace toolbox {
namespace {

constexpr int FRACTION_PLACES_MAX = 20;
constexpr int EXPONENT_MAGNITUDE_MAX = 9999;

uint64_t power_of_ten(int n) {
  uint64_t p = 1;
  for (int k = 0; k < n; ++k) p *= 10;
  return p;
}

// Drops the lowest `n` digits of a mantissa, rounding half up.
uint64_t drop_digits(uint64_t mantissa, int n) {
  if (n <= 0) return mantissa;
  if (n > DECIMAL_DIGITS + 1) return 0;
  const uint64_t divisor = power_of_ten(n);
  const uint64_t kept = mantissa / divisor;
  return mantissa % divisor >= divisor / 2 ? kept + 1 : kept;
}

// Brings a mantissa that reached 10^18 back to 18 digits.
void keep_within_limit(Decimal18& value) {
  while (value.mantissa >= DECIMAL_LIMIT) {
    value.mantissa = drop_digits(value.mantissa, 1);
    ++value.exponent;
  }
  if (value.mantissa == 0) value.negative = false;
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

Decimal18 parse_decimal(std::string_view text) {
  Decimal18 value;
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) value.negative = text[i++] == '-';
  while (i < text.size() && text[i] == ' ') ++i;
  int kept = 0;
  bool point = false;
  bool rounded = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.') {
      if (point) break;
      point = true;
      continue;
    }
    if (!is_digit(c)) break;
    if (kept == 0 && c == '0') {
      if (point) --value.exponent;  // a leading zero after the point
      continue;
    }
    if (kept < DECIMAL_DIGITS) {
      value.mantissa = value.mantissa * 10 + static_cast<uint64_t>(c - '0');
      ++kept;
      if (point) --value.exponent;
      continue;
    }
    // Digits beyond the 18th: the first one rounds, those before the point
    // still count for the size.
    if (!rounded) {
      rounded = true;
      if (c >= '5') ++value.mantissa;
    }
    if (!point) ++value.exponent;
  }
  if (i + 1 < text.size() &&
      (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd') &&
      (text[i + 1] == '+' || text[i + 1] == '-')) {
    const bool down = text[i + 1] == '-';
    int written = 0;
    for (i += 2; i < text.size() && is_digit(text[i]); ++i) {
      if (written < EXPONENT_MAGNITUDE_MAX) written = written * 10 + (text[i] - '0');
    }
    if (written > EXPONENT_MAGNITUDE_MAX) written = EXPONENT_MAGNITUDE_MAX;
    value.exponent += down ? -written : written;
  }
  keep_within_limit(value);
  return value;
}

Decimal18 negate_decimal(Decimal18 value) {
  if (value.mantissa != 0) value.negative = !value.negative;
  return value;
}

Decimal18 add_decimal(const Decimal18& a, const Decimal18& b) {
  if (a.mantissa == 0) return b;
  if (b.mantissa == 0) return a;
  Decimal18 high = a.exponent >= b.exponent ? a : b;
  Decimal18 low = a.exponent >= b.exponent ? b : a;
  // Scale the one with the larger exponent up while it keeps 18 digits ...
  while (high.exponent > low.exponent && high.mantissa < DECIMAL_LIMIT / 10) {
    high.mantissa *= 10;
    --high.exponent;
  }
  // ... and drop the lowest digits of the other for what is left.
  if (high.exponent > low.exponent) {
    low.mantissa = drop_digits(low.mantissa, high.exponent - low.exponent);
    low.exponent = high.exponent;
  }
  const int64_t x =
      high.negative ? -static_cast<int64_t>(high.mantissa) : static_cast<int64_t>(high.mantissa);
  const int64_t y =
      low.negative ? -static_cast<int64_t>(low.mantissa) : static_cast<int64_t>(low.mantissa);
  const int64_t sum = x + y;  // below 2 x 10^18 in size: no overflow
  Decimal18 result;
  result.negative = sum < 0;
  result.mantissa = static_cast<uint64_t>(sum < 0 ? -sum : sum);
  result.exponent = high.exponent;
  keep_within_limit(result);
  return result;
}

std::string format_decimal(const Decimal18& value) {
  if (value.mantissa == 0) return "0";
  // One text for one value: the mantissa's own trailing zeros go into the
  // exponent first.
  uint64_t mantissa = value.mantissa;
  int exponent = value.exponent;
  while (mantissa % 10 == 0) {
    mantissa /= 10;
    ++exponent;
  }
  std::string digits = std::to_string(mantissa);
  if (exponent > 0) {
    while (exponent > 0 && static_cast<int>(digits.size()) < DECIMAL_DIGITS) {
      digits.push_back('0');
      --exponent;
    }
  } else if (exponent < 0) {
    const int places = -exponent < FRACTION_PLACES_MAX ? -exponent : FRACTION_PLACES_MAX;
    exponent += places;
    if (static_cast<int>(digits.size()) <= places) {
      digits.insert(0, static_cast<size_t>(places + 1) - digits.size(), '0');
    }
    digits.insert(digits.size() - static_cast<size_t>(places), 1, '.');
    while (digits.back() == '0') digits.pop_back();
    if (digits.back() == '.') digits.pop_back();
  }
  std::string out = value.negative ? "-" + digits : digits;
  if (exponent != 0) {
    out += exponent > 0 ? "e+" : "e-";
    out += std::to_string(exponent > 0 ? exponent : -exponent);
  }
  return out;
}

}  // namespace toolbox
