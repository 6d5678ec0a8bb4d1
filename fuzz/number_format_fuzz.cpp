// A value (8 bytes), a width and a number of decimals through the number
// formats of the reports. The text read back must be the value rounded as
// specified: to the decimals asked for, or to 11 significant digits where
// that comes first, with an error of at most half a unit of the last place
// shown; the fields keep their width.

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
long double read_back(const std::string& text)
{
    return std::strtold(text.c_str(), nullptr);
}

// The value as the reports take it: the shortest decimal text that reads back
// as the same double (found here with the C library's own formatting).
long double shortest_value(double x)
{
    char buffer[64];
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, x);
        if (std::strtod(buffer, nullptr) == x) break;
    }
    return std::strtold(buffer, nullptr);
}

// At most half a unit of the last place kept from the value (a rounding
// error of the comparison itself aside).
bool within_half_unit(long double shown, double x, int last_power)
{
    long double value = shortest_value(x);
    long double half = 0.5L * std::pow(10.0L, static_cast<long double>(last_power));
    long double slack = std::fabs(value) * 1e-18L + half * 1e-9L;
    return std::fabs(shown - value) <= half + slack;
}

int decimal_exponent(double x)
{
    // The power of ten of the first significant digit, from the shortest text.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.16e", std::fabs(x));
    if (std::strtod(buffer, nullptr) != std::fabs(x)) std::snprintf(buffer, sizeof buffer, "%.17e", std::fabs(x));
    return std::atoi(std::strchr(buffer, 'e') + 1);
}

void check_fixed(double x, int width, int decimals)
{
    std::string text = fixed_notation(x, width, decimals);
    check(static_cast<int>(text.size()) >= width);
    std::size_t point = text.find('.');
    check(decimals == 0 ? point == std::string::npos : text.size() - point - 1 == static_cast<std::size_t>(decimals));
    int last_power = -decimals;
    if (x != 0) {
        int eleventh = decimal_exponent(x) - 10;
        if (eleventh > last_power) last_power = eleventh;
    }
    check(within_half_unit(read_back(text), x, last_power));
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
    if (x != 0) check(within_half_unit(shown, x, power - (significant - 1)));
    else check(shown == 0);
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
    if (text.find('E') != std::string::npos) check_exponent(x, width);
    else check_fixed(x, width, decimals);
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
