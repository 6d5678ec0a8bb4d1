// A value (8 bytes), a width and a number of decimals through the number
// formats of the reports. The text read back must be the value rounded as
// the formats round: first to at most 11 significant digits, then to the
// decimals asked for (or the digits of the exponent form), each time half
// away from zero; so it lies within half a unit of the last place shown from
// the eleven-digit value, and a tie there goes away from zero. The fields
// keep their width.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "report/number_format.h"

namespace {

[[noreturn]] void check_failed(const char* condition, int line)
{
    std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, line, condition);
    std::abort();
}
#define check(condition) ((condition) ? (void)0 : check_failed(#condition, __LINE__))

// The text's value, through the C library (the program's own reading is not used).
long double read_back(const std::string& text) { return std::strtold(text.c_str(), nullptr); }

// The shortest decimal text that reads back as the same double, as digits
// and the power of ten of the first one (found with the C library's own
// formatting).
void shortest_digits(double x, std::string& digits, int& exponent)
{
    char buffer[64];
    for (int count = 1; count <= 17; ++count) {
        std::snprintf(buffer, sizeof buffer, "%.*e", count - 1, std::fabs(x));
        if (std::strtod(buffer, nullptr) == std::fabs(x)) break;
    }
    digits.clear();
    const char* e = std::strchr(buffer, 'e');
    for (const char* p = buffer; p < e; ++p) {
        if (*p != '.') digits.push_back(*p);
    }
    exponent = std::atoi(e + 1);
}

// The value as the formats take it: its shortest digits rounded half away
// from zero to at most eleven significant digits, with the value's sign.
long double eleven_digit_value(double x)
{
    if (x == 0) return 0;
    std::string digits;
    int exponent = 0;
    shortest_digits(x, digits, exponent);
    if (digits.size() > 11) {
        bool up = digits[11] >= '5';
        digits.resize(11);
        for (int i = 10; up && i >= 0; --i) {
            if (digits[static_cast<std::size_t>(i)] == '9') {
                digits[static_cast<std::size_t>(i)] = '0';
            } else {
                ++digits[static_cast<std::size_t>(i)];
                up = false;
            }
        }
        if (up) {
            digits.insert(digits.begin(), '1');
            ++exponent;
        }
    }
    std::string text = (x < 0 ? "-0." : "0.") + digits + "e" + std::to_string(exponent + 1);
    return std::strtold(text.c_str(), nullptr);
}

// At most half a unit of the last place from the eleven-digit value, and a
// tie (exactly half a unit off) only away from zero; the slack covers the
// rounding of the comparison itself.
bool rounded_half_away(long double shown, double x, int last_power)
{
    long double value = eleven_digit_value(x);
    long double half = 0.5L * std::pow(10.0L, static_cast<long double>(last_power));
    long double off = std::fabs(shown - value);
    if (off > half + std::fabs(value) * 1e-17L + half * 1e-9L) return false;
    // Short of a tie the distance to half a unit is at least a unit of the
    // eleventh digit, far above the rounding of long double.
    long double tie_slack = (std::fabs(value) + half) * 1e-16L;
    if (std::fabs(off - half) <= tie_slack) return std::fabs(shown) > std::fabs(value);
    return true;
}

int decimal_exponent(double x)
{
    // The power of ten of the first significant digit, from the shortest text.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.16e", std::fabs(x));
    if (std::strtod(buffer, nullptr) != std::fabs(x))
        std::snprintf(buffer, sizeof buffer, "%.17e", std::fabs(x));
    return std::atoi(std::strchr(buffer, 'e') + 1);
}

void check_fixed(double x, int width, int decimals)
{
    std::string text = fixed_notation(x, width, decimals);
    check(static_cast<int>(text.size()) >= width);
    std::size_t point = text.find('.');
    check(decimals == 0 ? point == std::string::npos
                        : text.size() - point - 1 == static_cast<std::size_t>(decimals));
    int last_power = -decimals;
    if (x != 0) {
        int eleventh = decimal_exponent(x) - 10;
        if (eleventh > last_power) last_power = eleventh;
    }
    check(rounded_half_away(read_back(text), x, last_power));
    check((text.find('-') != std::string::npos) == std::signbit(x) || x == 0);
}

void check_exponent(double x, int width)
{
    std::string text = exponent_notation(x, width);
    check(static_cast<int>(text.size()) >= width);
    std::size_t e = text.find('E');
    check(e != std::string::npos);
    std::size_t point = text.find('.');
    int significant = static_cast<int>(e - point - 1) + 1;
    check(significant >= 2 && significant <= 11);
    long double shown = read_back(text);
    int power = std::atoi(text.c_str() + e + 1);
    if (x != 0)
        check(rounded_half_away(shown, x, power - (significant - 1)));
    else
        check(shown == 0);
}

void check_format_real(double x, int width, int decimals)
{
    std::string text = format_real(x, width, decimals);
    if (!(std::fabs(x) <= REAL_PRINT_LIMIT)) {
        // Stars with the point where it would stand.
        check(static_cast<int>(text.size()) == width);
        check(text.find_first_not_of("*.") == std::string::npos);
        return;
    }
    if (text.find('*') != std::string::npos) {
        // Stars only where the value cannot be shown in the field.
        check(!(std::fabs(x) <= REAL_PRINT_LIMIT) || static_cast<int>(text.size()) == width);
        return;
    }
    if (text.find('E') != std::string::npos)
        check_exponent(x, width);
    else
        check_fixed(x, width, decimals);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 10) return 0;
    double x;
    std::memcpy(&x, data, sizeof x);
    int width = 1 + data[8] % 24;
    int decimals = data[9] % 12;
    if (std::isfinite(x)) {
        check_fixed(x, width, decimals);
        check_exponent(x, width);
    }
    check_format_real(x, width, decimals);
    // The widths in use keep their field whenever the value is printable.
    for (auto [w, d] : {std::pair{13, 4}, std::pair{12, 3}, std::pair{14, 3}}) {
        std::string text = format_real(x, w, d);
        if (std::fabs(x) <= REAL_PRINT_LIMIT) check(static_cast<int>(text.size()) == w);
    }
    return 0;
}
