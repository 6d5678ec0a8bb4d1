#include "report/number_format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

// Numbers are turned into decimal digits once, as the shortest digit string
// that reads back as the same value, and at most 11 significant digits of
// those are kept (rounded half away from zero). Only then is the text rounded,
// again half away from zero, at its last shown place. A value read from the
// decimal 0.12345 may lie just below it (0.1234499999999999...): its eleven
// digits are 0.12345000000 again, so it shows as 0.1235, as the user wrote it;
// 0.00015 shows as 0.0002 and 2.5 as 3, and the locale never enters.

namespace {

constexpr int MAX_SIGNIFICANT_DIGITS = 11;
constexpr int MIN_EXPONENT_DIGITS = 2;

// A magnitude as decimal digits: value = 0.d1 d2 d3 ... x 10^(exponent + 1),
// that is, digits[0] stands for 10^exponent. No digits means zero.
struct Decimal {
    std::string digits;
    int exponent = 0;
};

Decimal decimal_digits(Real magnitude)
{
    Decimal result;
    if (magnitude == 0) return result;
    char buffer[64];
    auto converted =
        std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific);
    std::string_view text(buffer, static_cast<std::size_t>(converted.ptr - buffer));
    std::size_t e = text.find('e');
    for (std::size_t i = 0; i < e; ++i) {
        if (text[i] != '.') result.digits.push_back(text[i]);
    }
    result.exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
    while (!result.digits.empty() && result.digits.back() == '0') result.digits.pop_back();
    return result;
}

// Keeps the digits down to the power of ten `last_power`, rounding half away
// from zero; a carry may add a leading digit.
void round_at_power(Decimal& d, int last_power)
{
    if (d.digits.empty()) return;
    int keep = d.exponent - last_power + 1;  // digits that stay
    if (keep >= static_cast<int>(d.digits.size())) return;
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    bool up = d.digits[static_cast<std::size_t>(keep)] >= '5';
    d.digits.resize(static_cast<std::size_t>(keep));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9') {
            d.digits[static_cast<std::size_t>(i)] = '0';
            --i;
        }
        if (i >= 0) {
            ++d.digits[static_cast<std::size_t>(i)];
        } else {
            d.digits.insert(d.digits.begin(), '1');
            ++d.exponent;
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
}

// The digits the formats take from a value: at most the first eleven
// significant ones, rounded half away from zero at the eleventh.
Decimal significant_digits(Real magnitude)
{
    Decimal d = decimal_digits(magnitude);
    if (!d.digits.empty()) round_at_power(d, d.exponent - (MAX_SIGNIFICANT_DIGITS - 1));
    return d;
}

// The digit standing for 10^power (0 outside the digits).
char digit_at(const Decimal& d, int power)
{
    int index = d.exponent - power;
    if (index < 0 || index >= static_cast<int>(d.digits.size())) return '0';
    return d.digits[static_cast<std::size_t>(index)];
}

std::string stars_with_point(int width, int decimals)
{
    std::string text(static_cast<std::size_t>(width > 0 ? width : 0), '*');
    int point = width - decimals;  // 1-based position of the point
    if (point >= 1 && point <= width) text[static_cast<std::size_t>(point - 1)] = '.';
    return text;
}

}  // namespace

std::string fixed_notation(Real x, int width, int decimals)
{
    if (decimals > MAX_SIGNIFICANT_DIGITS) decimals = MAX_SIGNIFICANT_DIGITS;
    if (decimals < 0) decimals = 0;
    if (!std::isfinite(x)) return stars_with_point(width, decimals);

    Decimal d = significant_digits(std::fabs(x));
    round_at_power(d, -decimals);

    std::string text;
    if (x < 0) text.push_back('-');
    if (d.digits.empty() || d.exponent < 0) {
        text.push_back('0');
    } else {
        for (int p = d.exponent; p >= 0; --p) text.push_back(digit_at(d, p));
    }
    if (decimals > 0) {
        text.push_back('.');
        for (int p = -1; p >= -decimals; --p) text.push_back(digit_at(d, p));
    }
    return pad_left(text, width);
}

std::string exponent_notation(Real x, int width)
{
    int significant = width - 6;
    if (significant < MIN_EXPONENT_DIGITS) significant = MIN_EXPONENT_DIGITS;
    if (significant > MAX_SIGNIFICANT_DIGITS) significant = MAX_SIGNIFICANT_DIGITS;
    if (!std::isfinite(x)) return std::string(static_cast<std::size_t>(width > 0 ? width : 0), '*');

    Decimal d = significant_digits(std::fabs(x));
    int exponent = 0;
    if (!d.digits.empty()) {
        round_at_power(d, d.exponent - (significant - 1));
        exponent = d.exponent;
    }

    std::string text;
    text.push_back(x < 0 ? '-' : ' ');
    text.push_back(digit_at(d, exponent));
    text.push_back('.');
    for (int i = 1; i < significant; ++i) text.push_back(digit_at(d, exponent - i));
    text.push_back('E');
    text.push_back(exponent < 0 ? '-' : '+');
    std::string power = std::to_string(std::abs(exponent));
    if (power.size() < static_cast<std::size_t>(MIN_EXPONENT_DIGITS)) power.insert(0, "0");
    text += power;
    return pad_left(text, width);
}

std::string integer_field(long value, int width) { return pad_left(std::to_string(value), width); }

std::string format_real(Real x, int width, int decimals)
{
    // One column is kept for the sign of a non-negative value and one for the point.
    int room = x < 0 ? width - decimals : width - decimals - 1;
    if (!(std::fabs(x) <= REAL_PRINT_LIMIT)) return stars_with_point(width, decimals);
    if (integer_digit_count(x) < room) return fixed_notation(x, width, decimals);
    return exponent_notation(x, width);
}

std::string format_real_readable(Real x, int width, int decimals)
{
    std::string text = format_real(x, width, decimals);
    if (x == 0 || !(std::fabs(x) < 1)) return text;
    for (char c : text) {
        if (c >= '1' && c <= '9') return text;
    }
    return exponent_notation(x, width);
}

int integer_digit_count(Real x)
{
    int count = x < 0 ? 1 : 0;
    Real magnitude = std::fabs(x);
    if (!std::isfinite(magnitude)) return count + 1000;
    do {
        ++count;
        magnitude /= 10;
    } while (magnitude >= 1);
    return count;
}

std::string pad_left(std::string_view text, int width)
{
    std::string result;
    if (static_cast<int>(text.size()) < width) {
        result.assign(static_cast<std::size_t>(width) - text.size(), ' ');
    }
    result += text;
    return result;
}

std::string pad_right(std::string_view text, int width)
{
    std::string result(text);
    if (static_cast<int>(result.size()) < width)
        result.resize(static_cast<std::size_t>(width), ' ');
    return result;
}

std::string right_justify_or_stars(std::string_view text, int width)
{
    if (static_cast<int>(text.size()) > width) {
        return std::string(static_cast<std::size_t>(width > 0 ? width : 0), '*');
    }
    return pad_left(text, width);
}

std::string stars_if_too_wide(std::string_view text, int width, int decimals)
{
    if (static_cast<int>(text.size()) > width) return stars_with_point(width, decimals);
    return std::string(text);
}
