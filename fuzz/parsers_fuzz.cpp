// Arbitrary text through the number syntax, the item splitting, the row
// character check and the name checks; the first byte chooses which, and the
// results are checked against properties that follow from the syntax.

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "data/data_input.h"
#include "platform/console.h"

namespace {

// Turns each non-empty input into one parser run and aborts on the first broken property, which
// libFuzzer records as a crash. The first byte modulo 3 picks the number parser, a row of
// observations or a row of names, and the remaining bytes are the text. Both row kinds share the
// trimming, character check and splitting, and part only once these have accepted the row.
// Whatever the choice, the raw text then goes through the display conversion.
void check(bool condition)
{
    if (!condition) std::abort();
}

// The number syntax stated on its own: an optional sign, digits with at most
// one point, at least one digit, at most 38 characters before the point.
bool number_syntax(std::string_view text)
{
    // The sign is skipped, so "-.5" passes with one digit and none before the point, while "."
    // fails for want of a digit. Leading zeros count towards the 38.
    std::size_t start = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    int points = 0;
    int digits = 0;
    std::size_t before_point = 0;
    for (std::size_t i = start; i < text.size(); ++i) {
        if (text[i] == '.') {
            ++points;
        } else if (text[i] >= '0' && text[i] <= '9') {
            ++digits;
            if (points == 0) ++before_point;
        } else {
            return false;
        }
    }
    return digits > 0 && points <= 1 && before_point <= 38;
}

void fuzz_number(std::string_view text)
{
    Real value = 0;
    bool ok = parse_real(text, value);
    check(ok == number_syntax(text));
    if (!ok) return;
    check(std::isfinite(value));
    // strtod needs a terminating NUL, which a view does not promise.
    std::string copy(text);
    double reference = std::strtod(copy.c_str(), nullptr);
    // The tolerance is relative above 1 and absolute below: 2500 may differ by 2.5e-9, 0.001 by
    // 1e-12.
    double scale = std::fabs(reference) > 1 ? std::fabs(reference) : 1;
    check(std::fabs(value - reference) <= 1e-12 * scale);
}

void fuzz_row(std::string_view text, bool observation_mode)
{
    std::string row = upper_case_text(trim_right(text));
    check(row.size() <= text.size());
    for (char c : row) check(!(c >= 'a' && c <= 'z'));
    bool characters_ok = check_row_characters(row, observation_mode);
    std::string items[MAX_VARIABLES + 1];
    // Starts out of range, so a split that returns without setting the count fails the check
    // below, even when it refuses the row.
    int count = -1;
    bool split_ok = split_items(row, items, count);
    check(count >= 0 && count <= MAX_VARIABLES);
    for (int i = 1; i <= count; ++i) {
        check(!items[i].empty() && items[i].size() <= MAX_TEXT_LENGTH);
        check(items[i].find_first_of(" ,") == std::string::npos);
    }
    if (!characters_ok || !split_ok) return;
    if (observation_mode) {
        Real values[MAX_VARIABLES + 1] = {};
        bool missing[MAX_VARIABLES + 1] = {};
        if (convert_observation(items, count, count, values, missing)) {
            for (int i = 1; i <= count; ++i) check(missing[i] || std::isfinite(values[i]));
        }
        return;
    }
    std::string names[MAX_VARIABLES + 1];
    // The order matters: the first call fills names, which the other two read.
    if (check_name_lengths(items, count, names) && check_duplicate_names(names, count) &&
        check_reserved_names(names, count)) {
        for (int i = 1; i <= count; ++i) {
            check(names[i].size() <= static_cast<std::size_t>(MAX_NAME_LENGTH));
            check(names[i] != "N" && names[i] != "END" && names[i] != "LOPPU");
            for (int j = i + 1; j <= count; ++j) check(names[i] != names[j]);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, STDOUT_FILENO);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Without a first byte there is no choice to read, and size - 1 would wrap round.
    if (size == 0) return 0;
    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 3) {
    case 0: fuzz_number(text); break;
    case 1: fuzz_row(text, true); break;
    default: fuzz_row(text, false); break;
    }
    std::string shown = displayable_text(text);
    // The cast keeps bytes from 128 up from counting as negative, and so as below a blank, where
    // char is signed.
    for (char c : shown) check(static_cast<unsigned char>(c) >= ' ' && c != 127);
    con_flush();
    return 0;
}
