#pragma once
// All numbers of the reports and diagrams become text here; independent of the locale.

#include <string>
#include <string_view>

#include "support/types.h"

constexpr Real REAL_PRINT_LIMIT = 1e37;

std::string fixed_notation(Real x, int width, int decimals);
std::string exponent_notation(Real x, int width);
std::string integer_field(long value, int width);

std::string format_real(Real x, int width, int decimals);
// format_real, except that a value other than zero whose fixed notation would
// show only zeros (0.0000, -0.0000) is given in exponent notation.
std::string format_real_readable(Real x, int width, int decimals);
int integer_digit_count(Real x);
std::string pad_left(std::string_view text, int width);
std::string pad_right(std::string_view text, int width);
std::string right_justify_or_stars(std::string_view text, int width);
std::string stars_if_too_wide(std::string_view text, int width, int decimals);
