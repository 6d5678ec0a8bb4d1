/*
 * Checks the import from its smallest parts up to the whole: splitting CSV text into records,
 * telling what a field holds, writing a double as a plain decimal, making names, and then complete
 * data files and refusals. Most tests walk a table of cases, pairing an input with the exact
 * result expected, and stream the input into the failure message. The number tests read the
 * written text back with parse_real, so they check agreement with the program's own reading and
 * not with a correctly rounded one. The whole-import tests go through one helper that turns a
 * refusal into an empty string plus an error text, and they compare message wording literally, so
 * rewording a message means changing its case here too.
 */
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/data_input.h"
#include "import/importer.h"

namespace {

// Drops the line numbers of the records, so that a table compares with a nested list of strings in
// one assertion; the lines are checked separately.
std::vector<std::vector<std::string>> fields_of(const CsvTable& table)
{
    std::vector<std::vector<std::string>> all;
    for (const CsvRecord& r : table.records) all.push_back(r.fields);
    return all;
}

// The lines of a text, without their line ends.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Runs a whole import and returns the data file, or an empty string when it is refused, with the
// reason left in `error`. The options are taken by value because a missing source name is filled
// in here; the expected comments and messages begin with that "in.csv". The report is discarded.
std::string imported(const std::string& csv, ImportOptions options, std::string& error)
{
    if (options.source_name.empty()) options.source_name = "in.csv";
    std::string data;
    ImportReport report;
    if (!import_csv(csv, options, data, report, error)) return {};
    return data;
}

// The order of `columns` matters: it is also the order of the columns in the data file.
ImportOptions with_columns(std::vector<std::string> columns)
{
    ImportOptions options;
    options.columns = std::move(columns);
    return options;
}

// Both ends count from 1 and belong to the range: 2 to 81 takes 80 rows.
ImportOptions with_rows(int first, int last)
{
    ImportOptions options;
    options.first_row = first;
    options.last_row = last;
    return options;
}

}  // namespace

TEST(CsvReader, ReadsQuotedFieldsSeparatorsAndLineEnds)
{
    const struct {
        const char* text;
        Separator separator;
        std::vector<std::vector<std::string>> fields;
    } cases[] = {
        {"a,b\r\n1,2\r\n", Separator::Comma, {{"a", "b"}, {"1", "2"}}},
        {"\"x, y\",\"say \"\"hi\"\"\"\n1,2",
         Separator::Comma,
         {{"x, y", "say \"hi\""}, {"1", "2"}}},
        {"\"two\nlines\",b\n1,2\n", Separator::Comma, {{"two\nlines", "b"}, {"1", "2"}}},
        {"a\tb\n1\t2\n", Separator::Detect, {{"a", "b"}, {"1", "2"}}},
        {"a;b\n1,5;2\n", Separator::Detect, {{"a", "b"}, {"1,5", "2"}}},
        {"\xEF\xBB\xBF"
         "a,b\r1,\r",
         Separator::Comma,
         {{"a", "b"}, {"1", ""}}},
        {"a,b\n\n1,2\n\n", Separator::Comma, {{"a", "b"}, {"1", "2"}}},
        // One column: an empty line among the rows is an empty field, not at the end.
        {"a\n1\n\n3\n\n", Separator::Comma, {{"a"}, {"1"}, {""}, {"3"}}},
    };
    // Each case gets a new table and error text, so that nothing carries over from the case before
    // it. The ASSERT stops the test at a failed read, before its fields are compared.
    for (const auto& c : cases) {
        CsvTable table;
        std::string error;
        ASSERT_TRUE(read_csv(c.text, c.separator, table, error)) << c.text << error;
        EXPECT_EQ(fields_of(table), c.fields) << c.text;
    }
    CsvTable table;
    std::string error;
    EXPECT_FALSE(read_csv("a,b\n1,\"2\n3,4\n", Separator::Comma, table, error));
    EXPECT_EQ(error, "line 2: a quoted field is not closed");
    ASSERT_TRUE(read_csv("a,b\n\"1\n2\",3\n4,5\n", Separator::Comma, table, error));
    EXPECT_EQ(table.records[2].line, 4) << "a record's line counts the lines inside quotes";
}

TEST(CsvFields, ClassifiesNumbersMissingValuesInfinitiesAndText)
{
    const struct {
        const char* text;
        bool decimal_comma;
        FieldKind kind;
        double value;
    } cases[] = {
        {"1e-05", false, FieldKind::Number, 1e-05},
        {"+2.5", false, FieldKind::Number, 2.5},
        {"1.", false, FieldKind::Number, 1},
        {".5", false, FieldKind::Number, 0.5},
        {" -3.25E+2 ", false, FieldKind::Number, -325},
        {"-0", false, FieldKind::Number, 0},
        {"1,5", true, FieldKind::Number, 1.5},
        {"1.5", true, FieldKind::Number, 1.5},
        {"1,5", false, FieldKind::Text, 0},
        {"", false, FieldKind::Missing, 0},
        {"NA", false, FieldKind::Missing, 0},
        {"NaN", false, FieldKind::Missing, 0},
        {"nan", false, FieldKind::Missing, 0},
        {".", false, FieldKind::Missing, 0},
        {"#N/A", false, FieldKind::Missing, 0},
        {"#", false, FieldKind::Missing, 0},
        {"Inf", false, FieldKind::Infinity, 0},
        {"-Infinity", false, FieldKind::Infinity, 0},
        {"1e999", false, FieldKind::Infinity, 0},
        {"1e-999", false, FieldKind::TooSmall, 0},
        {"abc", false, FieldKind::Text, 0},
        {"1e", false, FieldKind::Text, 0},
        {"1.2.3", false, FieldKind::Text, 0},
        {"+", false, FieldKind::Text, 0},
        {"1 000", false, FieldKind::Text, 0},
        {"0x10", false, FieldKind::Text, 0},
    };
    for (const auto& c : cases) {
        // No case expects -99, so a Number returned without setting the value shows up. For the
        // other kinds the value is not compared, since classify_field returns most of them before
        // converting anything.
        double value = -99;
        EXPECT_EQ(classify_field(c.text, c.decimal_comma, value), c.kind) << c.text;
        if (c.kind == FieldKind::Number) {
            EXPECT_EQ(value, c.value) << c.text;
            // -0.0 == 0 holds, so the comparison above cannot see the sign of a zero; signbit can.
            EXPECT_FALSE(value == 0 && std::signbit(value)) << "no negative zero: " << c.text;
        }
    }
}

TEST(PlainDecimal, WritesTheShortestTextThatReadsBack)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1e-05, "0.00001"},
        {80, "80"},
        {-2.5, "-2.5"},
        {0.1, "0.1"},
        {1e20, "100000000000000000000"},
        {123456.789, "123456.789"},
        {-0.0, "0"},
    };
    for (const auto& c : cases) {
        std::string text;
        ASSERT_TRUE(plain_decimal(c.value, text)) << c.value;
        EXPECT_EQ(text, c.text);
    }
    std::string text;
    // 1.5e38 is a 1 followed by 38 more digits, one over the limit of 38 integer digits; 9.9e37
    // below has exactly 38 and just passes.
    EXPECT_FALSE(plain_decimal(1.5e38, text)) << "39 integer digits";
    EXPECT_TRUE(plain_decimal(9.9e37, text));
    EXPECT_EQ(text.size(), 38u);
    // "0.", then 109 zeros, then 17 significant digits make 128 characters, over the 124 that
    // leave room for " &" on a line of 126.
    EXPECT_FALSE(plain_decimal(1.2345678901234567e-110, text)) << "more than 124 characters";
    EXPECT_FALSE(plain_decimal(INFINITY, text));
}

// Random values of every magnitude a data file can hold: the text is a plain
// decimal within the limits, read by the program's own number syntax as the
// value (or, where that reading reaches no text of the value, within a few
// units in its last place).
TEST(PlainDecimal, RandomValuesReadBackThroughTheProgramsNumberSyntax)
{
    // A fixed seed gives the same values on each run, so a failure can be repeated.
    std::mt19937_64 random(20270101);
    int exact = 0, total = 0;
    for (int magnitude = -40; magnitude <= 37; ++magnitude) {
        for (int k = 0; k < 200; ++k) {
            double value =
                std::uniform_real_distribution<double>(1, 10)(random) * std::pow(10.0, magnitude);
            if (k % 2 == 1) value = -value;
            // Keeps three decimals. For magnitudes of -5 and below this gives zero: 9e-5 * 1000 is
            // 0.09, which rounds to 0. Those cases check that zero of either sign is written and
            // read back.
            if (k % 5 == 0)
                value = std::round(value * 1000) / 1000;  // a short decimal, as data mostly are
            std::string text;
            if (!plain_decimal(value, text)) {
                // A refusal is accepted only for values below 1e-30; at larger magnitudes it fails
                // the test. Refused values stay out of `total`, so they do not weigh on the share
                // of exact ones.
                EXPECT_LT(magnitude, -30) << value;
                continue;
            }
            ++total;
            EXPECT_LE(text.size(), 124u);
            EXPECT_EQ(text.find_first_not_of("-0123456789."), std::string::npos) << text;
            Real read = 0;
            ASSERT_TRUE(parse_real(text, read)) << text;
            exact += read == value;
            // The gap to the next double above is the unit for judging the error, because an
            // absolute tolerance could not serve values from 1e-40 to 1e38.
            double ulp = std::fabs(std::nextafter(value, INFINITY) - value);
            EXPECT_LE(std::fabs(read - value), 8 * ulp) << text << " for " << value;
            // From 1 up to about 1e16 nearness is not enough: the text must read back as the very
            // same double.
            if (magnitude >= 0 && magnitude <= 15) {
                EXPECT_EQ(read, value) << text;
            }
        }
    }
    EXPECT_GT(exact, total / 2);
}

// Traced: "Temperature.1" gives TEMPERATURE1, cut to TEMPERATUR; "Temperature.2" is cut to the
// same name, so one more letter gives way to a number, TEMPERATU2. The second "123456789a" would
// become 1234567892, which has no letter, so "X" goes in front and another digit is dropped:
// X123456782. "Regressed.Y" begins with a reserved word and becomes XREGRESSED, its Y cut off by
// the limit of 10. The lone byte E4 in the last header is not valid UTF-8 and is read as Latin-1
// ä.
TEST(ImportNames, MakesValidDistinctNames)
{
    const struct {
        std::vector<std::string> headers;
        std::vector<std::string> names;
    } cases[] = {
        {{"Air.Flow", "Water.Temp", "Acid.Conc.", "stack.loss"},
         {"AIRFLOW", "WATERTEMP", "ACIDCONC", "STACKLOSS"}},
        {{"Temperature.1", "Temperature.2", "temperature_3"},
         {"TEMPERATUR", "TEMPERATU2", "TEMPERATU3"}},
        {{"N", "END", "loppu", "residuals", "Regressed.Y"},
         {"XN", "XEND", "XLOPPU", "XRESIDUALS", "XREGRESSED"}},
        {{"", "2019", "_", "x"}, {"V1", "X2019", "V3", "X"}},
        // The letter of a name is never cut away: not to make it 10 long, nor for a number.
        {{"1234567890abc", "123456789a", "123456789a"}, {"X123456789", "123456789A", "X123456782"}},
        {{"residual", "Residual.1"}, {"XRESIDUAL", "XRESIDUAL1"}},
        {{"a", "A", "a!"}, {"A", "A2", "A3"}},
        {{"p\xC3\xA4iv\xC3\xA4", "\xC3\xA9t\xC3\xA9", "k\xE4y"},
         {"P\xC3\x84IV\xC3\x84", "T", "K\xC3\x84Y"}},
    };
    for (const auto& c : cases) {
        std::vector<int> columns;
        // Column numbers start at 1, which is why the empty first header becomes V1 and the "_" in
        // third place V3.
        for (std::size_t i = 0; i < c.headers.size(); ++i)
            columns.push_back(static_cast<int>(i) + 1);
        EXPECT_EQ(make_names(c.headers, columns), c.names);
    }
}

TEST(ImportCsv, WritesAFileTheProgramReads)
{
    std::string error;
    // The unnamed first column holds numbers and is still left out, as row names; "note" is left
    // out for its text. NA must come out as "#", and 1e-05 without an exponent.
    std::string data = imported(
        "\"\",\"Air.Flow\",\"note\",\"y\"\n\"1\",80,\"a\",1e-05\n\"2\",NA,\"b\",.5\n", {}, error);
    ASSERT_EQ(error, "");
    EXPECT_EQ(data, "!! in.csv\n"
                    "! Imported by kovramel-import from in.csv (comma-separated), 2 rows; the "
                    "columns and their names:\n"
                    "! AIRFLOW    <- column 2 \"Air.Flow\"\n"
                    "! Y          <- column 4 \"y\"\n"
                    "! left out: column 1 (no name): taken for row names\n"
                    "! left out: column 3 \"note\": not numeric (line 2: \"a\")\n"
                    "AIRFLOW Y\n"
                    "80 0.00001\n"
                    "# 0.5\n");
    // Chosen columns, by header or number; semicolons with decimal commas.
    data = imported("a;b;c\n1,5;2;x\n3;4,25;y\n", with_columns({"b", "1"}), error);
    // The columns come in the order chosen, b before a, and not in the order of the file. Column c
    // holds text, but as it was not chosen it causes no refusal.
    EXPECT_NE(data.find("\nB A\n2 1.5\n4.25 3\n"), std::string::npos) << data << error;
}

// The program reads a file as UTF-8 only when all of it is: a header that merely
// looks like UTF-8 (an encoded surrogate, an overlong form) is shown as Latin-1.
TEST(ImportCsv, CommentsAreAlwaysValidUtf8)
{
    std::string error;
    std::string data = imported("a\xED\xAD\xB2,b\xC0\xAF,c\xC3\xA4\n1,2,3\n", {}, error);
    ASSERT_EQ(error, "");
    // Every byte from 0x80 up becomes two: ED turns into C3 AD, AD into C2 AD and B2 into C2 B2.
    EXPECT_NE(data.find("\"a\xC3\xAD\xC2\xAD\xC2\xB2\""), std::string::npos) << data;
    EXPECT_NE(data.find("\"b\xC3\x80\xC2\xAF\""), std::string::npos) << data;
    // Validity is judged header by header: this one is valid UTF-8 and keeps its bytes, although
    // its two neighbours are not.
    EXPECT_NE(data.find("\"c\xC3\xA4\""), std::string::npos) << data;
    EXPECT_NE(data.find("\nA B C\xC3\x84\n1 2 3\n"), std::string::npos) << data;
}

TEST(ImportCsv, ContinuesLongRowsSoThatEveryLineFits)
{
    std::string csv, row;
    for (int c = 1; c <= 20; ++c) {
        // The column number falls within the first 10 characters (COLUMN1WIT, COLUMN10WI), so the
        // cut names are distinct without a suffix.
        csv += (c > 1 ? "," : "") + std::string("column") + std::to_string(c) + "withalongname";
        row += (c > 1 ? "," : "") + std::string("-0.123456789012345") + std::to_string(c);
    }
    std::string error;
    std::string data = imported(csv + "\n" + row + "\n", {}, error);
    ASSERT_EQ(error, "");
    int continued = 0;
    for (const std::string& line : lines_of(data)) {
        EXPECT_LE(line.size(), 126u) << line;
        // The length is tested first because size() - 2 would wrap around on a shorter line and
        // make substr throw.
        continued += line.size() >= 2 && line.substr(line.size() - 2) == " &";
    }
    // Twenty numbers of 19 or 20 characters and the blanks between them come to around 400
    // characters. Three lines hold at most 378, so the row needs at least four, the first three of
    // them ending in the mark.
    EXPECT_GE(continued, 3) << data;
}

TEST(ImportCsv, RefusalsNameThePlace)
{
    std::string wide, wide_row;
    // 21 columns, one more than a data file holds.
    for (int c = 1; c <= 21; ++c) {
        wide += (c > 1 ? ",c" : "c") + std::to_string(c);
        wide_row += (c > 1 ? ",1" : "1");
    }
    std::string long_csv = "a\n";
    // 81 rows, one more than the limit of 80, so the same text serves for the refusal and for the
    // choice of rows that just fits.
    for (int r = 0; r < 81; ++r) long_csv += "1\n";
    const struct {
        std::string csv;
        ImportOptions options;
        const char* error;
    } cases[] = {
        {"", {}, "in.csv: the file is empty (no header row)"},
        {"a,b\n1,2\n3\n", {}, "in.csv, line 3: 1 fields, but the header row has 2"},
        {"a,b\n1,Inf\n",
         {},
         "in.csv, line 2, column 2 \"b\": \"Inf\" is infinite (or beyond the range of "
         "numbers); a data file holds finite numbers only"},
        {"a\n1e40\n",
         {},
         "in.csv, line 2, column 1 \"a\": \"1e40\" is too long for a data file as a plain "
         "decimal (at most 124 characters, 38 digits before the point); rescale the column "
         "first (e.g. divide it by 1E40)"},
        {"a\n1.5e-200\n",
         {},
         "in.csv, line 2, column 1 \"a\": \"1.5e-200\" is too long for a data file as a "
         "plain decimal (at most 124 characters, 38 digits before the point); rescale the "
         "column first (e.g. multiply it by 1E200)"},
        {"a,b\nx,y\n", {}, "in.csv: no numeric column to import"},
        {"a\n", {}, "in.csv: no rows of data after the header row"},
        {long_csv,
         {},
         "in.csv: 81 rows of data, but a data file holds at most 80; choose them with --rows "
         "(e.g. --rows=1-80)"},
        {long_csv, with_rows(2, 90),
         "in.csv: rows 2-90 were chosen, but the file has 81 rows of data"},
        {wide + "\n" + wide_row + "\n",
         {},
         "in.csv: 21 numeric columns, but a data file holds at most 20; choose "
         "them with --columns (e.g. --columns=1,2,5)"},
        {"a,b\n1,x\n", with_columns({"b"}),
         "in.csv, line 2, column 2 \"b\": \"x\" is not a number"},
        {"a,b\n1,2\n", with_columns({"c"}),
         "in.csv: no column \"c\" (name it by its header as written, or by its number)"},
        {"a,b\n1,2\n", with_columns({"a", "1"}), "in.csv: column 1 \"a\" is chosen twice"},
    };
    for (const auto& c : cases) {
        std::string error;
        // This call comes first because it fills `error` for the next check. A refusal must give
        // both no data and the exact message.
        EXPECT_EQ(imported(c.csv, c.options, error), "") << c.error;
        EXPECT_EQ(error, c.error);
    }
    // The rows chosen from a longer file fit.
    std::string error;
    // Rows 2 to 81 are exactly 80, so the limit applies to the rows chosen and not to the length
    // of the CSV file.
    EXPECT_NE(imported(long_csv, with_rows(2, 81), error), "") << error;
}
