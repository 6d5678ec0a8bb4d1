#include <charconv>
#include <cmath>
#include <system_error>
#include <vector>

#include "data/data_input.h"
#include "import/importer.h"

namespace {

// How many of the last digits of a text are varied in search of one that reads back exactly.
constexpr int NEIGHBOUR_PLACES = 6;

std::string upper_ascii(std::string_view text)
{
    std::string upper(text);
    for (char& ch : upper) {
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    }
    return upper;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool is_digit(char ch) { return ch >= '0' && ch <= '9'; }

bool is_missing_text(std::string_view text)
{
    if (text.empty() || text == "." || text == "#") return true;
    std::string upper = upper_ascii(text);
    return upper == "NA" || upper == "NAN" || upper == "N/A" || upper == "#N/A" || upper == "-NAN";
}

bool is_infinity_text(std::string_view text)
{
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
    std::string upper = upper_ascii(text);
    return upper == "INF" || upper == "INFINITY";
}

// The number as from_chars takes it: no leading "+", a point as the decimal
// mark; empty when the text is not a number of the common forms. `magnitude`
// is the decimal exponent of its first significant digit (which side of the
// range of a double a number beyond it lies).
std::string number_text(std::string_view text, bool decimal_comma, long& magnitude)
{
    std::string out;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-') out += '-';
        ++i;
    }
    int mantissa_digits = 0, integer_digits = 0, leading_fraction_zeros = 0;
    bool significant = false;
    for (; i < text.size() && is_digit(text[i]); ++i) {
        out += text[i];
        ++mantissa_digits;
        significant = significant || text[i] != '0';
        if (significant) ++integer_digits;
    }
    if (i < text.size() && (text[i] == '.' || (decimal_comma && text[i] == ','))) {
        out += '.';
        for (++i; i < text.size() && is_digit(text[i]); ++i) {
            out += text[i];
            ++mantissa_digits;
            if (!significant && text[i] == '0') ++leading_fraction_zeros;
            significant = significant || text[i] != '0';
        }
    }
    if (mantissa_digits == 0) return {};
    long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        out += 'e';
        std::size_t start = ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) out += text[i++];
        std::size_t digits = i;
        for (; i < text.size() && is_digit(text[i]); ++i) {
            out += text[i];
            if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
        }
        if (i == digits) return {};
        if (text[start] == '-') exponent = -exponent;
    }
    if (i != text.size()) return {};
    magnitude =
        integer_digits > 0 ? exponent + integer_digits - 1 : exponent - leading_fraction_zeros - 1;
    return out;
}

// How many integer digits the plain decimal has ("0.5" has one).
int integer_digit_count(std::string_view text)
{
    std::size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
    std::size_t point = text.find('.');
    return static_cast<int>((point == std::string_view::npos ? text.size() : point) - start);
}

// How far from the value the program reads the text.
double distance_read(const std::string& text, double value)
{
    Real read = 0;
    if (!parse_real(text, read)) return INFINITY;
    return std::fabs(read - value);
}

// The value in fixed notation with `decimals` places (-1: the shortest that
// reads back with a correct reading), trailing zeros of the fraction dropped.
std::string fixed_text(double value, int decimals)
{
    char buffer[512];
    std::to_chars_result r = decimals < 0 ? std::to_chars(buffer, buffer + sizeof buffer, value,
                                                          std::chars_format::fixed)
                                          : std::to_chars(buffer, buffer + sizeof buffer, value,
                                                          std::chars_format::fixed, decimals);
    if (r.ec != std::errc{}) return {};
    std::string text(buffer, r.ptr);
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    if (text == "-0") text = "0";
    return text;
}

// A plain decimal with the digit `place` digits before its last one moved by
// `step` units (carries kept within the digits; empty when the count of
// digits would change, or no such digit exists).
std::string moved_digit(std::string text, int place, int step)
{
    int i = static_cast<int>(text.size()) - 1;
    for (int skipped = 0; i >= 0; --i) {
        if (!is_digit(text[i])) continue;
        if (skipped++ == place) break;
    }
    int carry = step;
    for (; i >= 0 && carry != 0; --i) {
        if (!is_digit(text[i])) continue;
        int d = text[i] - '0' + carry;
        carry = 0;
        for (; d < 0; d += 10) --carry;
        for (; d > 9; d -= 10) ++carry;
        text[i] = static_cast<char>('0' + d);
    }
    return carry == 0 && i >= -1 ? text : std::string{};
}

// The texts tried for a value, shortest first: the shortest that a correct
// reading takes back, then the value to 17 to 21 significant digits.
std::vector<std::string> candidate_texts(double value)
{
    std::vector<std::string> texts{fixed_text(value, -1)};
    const int magnitude =
        value == 0 ? 0 : static_cast<int>(std::floor(std::log10(std::fabs(value))));
    for (int digits = 17; digits <= 21; ++digits) {
        int decimals = digits - 1 - magnitude;
        if (decimals <= 0) break;
        std::string text = fixed_text(value, decimals);
        if (text.empty() || static_cast<int>(text.size()) > NUMBER_LENGTH_LIMIT) break;
        if (text != texts.back()) texts.push_back(text);
    }
    return texts;
}

}  // namespace

FieldKind classify_field(std::string_view field, bool decimal_comma, double& value)
{
    std::string_view text = trimmed(field);
    if (is_missing_text(text)) return FieldKind::Missing;
    if (is_infinity_text(text)) return FieldKind::Infinity;
    long magnitude = 0;
    std::string number = number_text(text, decimal_comma, magnitude);
    if (number.empty()) return FieldKind::Text;
    std::from_chars_result r = std::from_chars(number.data(), number.data() + number.size(), value);
    if (r.ptr != number.data() + number.size()) return FieldKind::Text;
    if (r.ec == std::errc::result_out_of_range)
        return magnitude > 0 ? FieldKind::Infinity : FieldKind::TooSmall;
    if (r.ec != std::errc{}) return FieldKind::Text;
    if (std::isinf(value)) return FieldKind::Infinity;
    if (value == 0) value = 0;  // no negative zero
    return FieldKind::Number;
}

bool plain_decimal(double value, std::string& text)
{
    if (!std::isfinite(value)) return false;
    std::string shortest = fixed_text(value, -1);
    if (shortest.empty() || integer_digit_count(shortest) > INTEGER_DIGITS_LIMIT ||
        static_cast<int>(shortest.size()) > NUMBER_LENGTH_LIMIT) {
        return false;
    }
    // The program reads a decimal digit by digit, which does not always give
    // the nearest double: when the shortest text misses, longer texts and
    // their neighbours in the last few places are tried, and the text read
    // nearest to the value is taken (the value itself whenever one reaches it).
    text = shortest;
    double best = distance_read(shortest, value);
    for (const std::string& candidate : candidate_texts(value)) {
        for (int place = 0; place < NEIGHBOUR_PLACES && best != 0; ++place) {
            for (int step = -9; step <= 9 && best != 0; ++step) {
                std::string moved = step == 0 ? candidate : moved_digit(candidate, place, step);
                if (moved.empty() || moved.size() > static_cast<std::size_t>(NUMBER_LENGTH_LIMIT))
                    continue;
                double distance = distance_read(moved, value);
                if (distance < best) {
                    best = distance;
                    text = moved;
                }
            }
        }
        if (best == 0) break;
    }
    return true;
}
