// kovramel-import as a user runs it: CSV files in, data files out, and the data
// files read by the real program, whose listing of the observations shows the
// names the importer printed and the values of the CSV file.

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "report/number_format.h"
#include "run_binary.h"

namespace {

// Runs the importer as a child with `cwd` as its folder, so the tests can pass bare file names.
// The lambda is the child's side. Its own exit codes, 126 and 127, differ from the 0, 1 and 2 the
// tests expect of the importer, so a failed start can't pass for a result. Standard error is
// captured apart because the names move there when the data goes to standard output.
kv_test::ChildOutput run_import(const std::vector<std::string>& args, const std::string& cwd,
                                const std::string& input = "")
{
    kv_test::ChildOptions options;
    options.capture_stderr = true;
    options.timeout_seconds = 60;
    options.input = input;
    return kv_test::run_child(options, [&] {
        if (::chdir(cwd.c_str()) != 0) _exit(126);
        // The strings must outlive `argv`, which only points into them, and the pointers are taken
        // after the last insertion because growth of the vector could move the text.
        std::vector<std::string> text = {KOVRAMEL_IMPORT_BINARY};
        text.insert(text.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : text) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        // Reached only when execv fails; _exit leaves without running the exit handlers or
        // flushing the buffers inherited from the test process.
        _exit(127);
    });
}

// The names the importer printed, in order ("  NAME <- column ...").
std::vector<std::string> printed_names(const std::string& out)
{
    std::vector<std::string> names;
    for (const std::string& line : output_lines(out)) {
        // The arrow alone is not enough: the two leading blanks are required as well. A line such
        // as `  X          <- column 1 "x"` gives X, the first word before the arrow.
        std::size_t arrow = line.find(" <- column ");
        if (line.rfind("  ", 0) == 0 && arrow != std::string::npos) {
            std::istringstream first(line.substr(0, arrow));
            std::string name;
            first >> name;
            names.push_back(name);
        }
    }
    return names;
}

struct Listing {
    std::vector<std::string> names;
    std::vector<std::vector<std::string>>
        rows;  // each item as listed ("missing" for a missing value)
};

// The listing of the observations in a report file.
Listing read_listing(const std::string& report)
{
    // Reads in three stages: heading lines are passed over, then name lines are collected, then
    // items go to the latest observation. Names and items are appended line by line, so a list
    // that runs over several lines comes out whole.
    Listing listing;
    bool in_names = false;
    for (const std::string& line : output_lines(report)) {
        std::istringstream items(line);
        std::string item;
        // Words on the OBSERVATION line itself are not items; the values are taken from the lines
        // below it.
        if (line.rfind("OBSERVATION ", 0) == 0) {
            listing.rows.emplace_back();
            in_names = false;
        } else if (!listing.rows.empty()) {
            while (items >> item) {
                // READY closes the report and would otherwise count as one more value of the last
                // observation.
                if (item != "READY") listing.rows.back().push_back(item);
            }
        } else if (in_names ||
                   (!line.empty() && line[0] == ' ' && line.find("  ") != std::string::npos &&
                    line.find(".csv") == std::string::npos)) {
            // The first name line is known by its leading blank and a double blank, with no .csv
            // in it, which keeps out a heading that names the source file. After that, lines up to
            // the first OBSERVATION are taken as names without these tests.
            in_names = true;
            while (items >> item) listing.names.push_back(item);
        }
    }
    return listing;
}

// Runs the program on a data file and lists its observations into out.lis.
Listing program_listing(const std::string& dir, const std::string& data_name)
{
    // The name offered by /i; the report to out.lis with the observations listed; END.
    using namespace dialogue;
    const Script script =
        from_file("") + output_to("out.lis") + page_layout() + listing("y") + to_the_end();
    RunResult r =
        run_kovramel({.args = {"/i" + data_name, "/c15"}, .dialogue = script, .cwd = dir});
    // EXPECT rather than ASSERT, since the fatal form can't be used in a function that returns a
    // value; the report is therefore read even after a failure here.
    EXPECT_EQ(r.unanswered, "") << r.out;
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("ERROR"), std::string::npos) << r.out;
    return read_listing(read_file(dir + "/out.lis"));
}

// A number as a CSV writer may write it: plain, with a sign, an exponent, "1." or ".5".
std::string written_form(long long thousandths, int form)
{
    char text[64];
    double value = static_cast<double>(thousandths) / 1000;
    switch (form) {
    case 0: std::snprintf(text, sizeof text, "%.3f", value); break;
    case 1: std::snprintf(text, sizeof text, "%.6e", value); break;
    case 2: std::snprintf(text, sizeof text, "%+.3f", value); break;
    // This form and %g round: 123456.789 is written as 1.235E+05, which is 123500. The caller must
    // therefore take the expected value from the text, not from `thousandths`.
    case 3: std::snprintf(text, sizeof text, "%.3E", value); break;
    // Six significant digits turn 999999.999 into 1e+06, so the closing point below is added only
    // where there is no exponent.
    default: std::snprintf(text, sizeof text, "%g", value); break;
    }
    std::string s = text;
    // "0.500" as ".5", "12.000" as "12."
    if (form == 4 && s.find('.') == std::string::npos && s.find('e') == std::string::npos) s += ".";
    if (s.rfind("0.", 0) == 0 && form == 4) s = s.substr(1);
    return s;
}

// Headers are drawn with repetition, and some differ only in case or are empty, so the names have
// to be made distinct by the importer. The test takes them from its output instead of predicting
// them.
const char* const HEADERS[] = {
    "Air.Flow", "y", "stack.loss", "N", "residuals", "a b",          "Temp_1",
    "Temp_2",   "x", "X",          "",  "2019",      "RESIDUAL.sum", "very.long.header.name"};

}  // namespace

TEST(ImportRoundTrip, RandomCsvFilesReadByTheProgramGiveTheirValuesAndNames)
{
    // A fixed seed, with the remainders taken directly from the generator, gives the same files on
    // every run; the library's distributions could differ between platforms.
    std::mt19937 random(424242);
    for (int trial = 0; trial < 12; ++trial) {
        TempDir dir;
        const int columns = 2 + static_cast<int>(random() % 8);
        const int rows = 3 + static_cast<int>(random() % 20);
        // The twelve trials go through comma, tab and semicolon in turn, four times each.
        const char separator = trial % 3 == 2 ? ';' : trial % 3 == 1 ? '\t' : ',';
        std::string csv = "\"id\"";
        std::vector<std::vector<std::string>> expected(rows);
        for (int c = 0; c < columns; ++c) {
            std::string header = HEADERS[random() % (sizeof HEADERS / sizeof HEADERS[0])];
            // The inner parentheses build a string first; a char added directly to the quote
            // literal would be pointer arithmetic.
            csv += separator + ("\"" + header + "\"");
        }
        csv += "\r\n";
        for (int r = 0; r < rows; ++r) {
            csv += "\"r" + std::to_string(r) + "\"";  // a column of text, left out
            for (int c = 0; c < columns; ++c) {
                std::string field;
                // The first three rows are complete, so that the program lists the observations.
                if (r >= 3 && random() % 6 == 0) {
                    const char* missing[] = {"NA", "", "NaN", ".", "#N/A"};
                    field = missing[random() % 5];
                    expected[r].push_back("missing");
                } else {
                    // The conversion to a signed type comes before the subtraction, so that
                    // negative numbers result. The range is -1000000.000 to 999999.999.
                    long long thousandths =
                        static_cast<long long>(random() % 2000000000) - 1000000000;
                    // About a quarter of the values are brought into -10 to 10, where fractions
                    // below one turn up more often.
                    if (random() % 4 == 0) thousandths /= 100000;
                    field = written_form(thousandths, static_cast<int>(random() % 5));
                    // Read while the field still has its decimal point; after the change to a
                    // comma below, strtod would stop at the comma.
                    double value = std::strtod(field.c_str(), nullptr);
                    if (separator == ';') {
                        for (char& ch : field) ch = ch == '.' ? ',' : ch;
                    }
                    // Uses the program's own number formatting, so rows can be compared as text;
                    // the padding is cut off because the listing is split at blanks.
                    std::string shown = format_real_readable(value, 12, 3);
                    expected[r].push_back(shown.substr(shown.find_first_not_of(' ')));
                }
                csv += separator + field;
            }
            csv += "\r\n";
        }
        write_file(dir.path + "/in.csv", csv);
        kv_test::ChildOutput imported = run_import({"in.csv", "DATA.DAT"}, dir.path);
        ASSERT_EQ(imported.status, 0) << imported.err << csv;
        EXPECT_EQ(imported.err, "");
        std::vector<std::string> names = printed_names(imported.out);
        ASSERT_EQ(static_cast<int>(names.size()), columns) << imported.out;

        Listing listing = program_listing(dir.path, "DATA.DAT");
        EXPECT_EQ(listing.names, names) << imported.out << read_file(dir.path + "/DATA.DAT");
        EXPECT_EQ(listing.rows, expected) << read_file(dir.path + "/DATA.DAT");
    }
}

TEST(ImportRoundTrip, LongRowsAndTwentyColumnsAreReadWhole)
{
    TempDir dir;
    std::string csv, expected_names;
    for (int c = 1; c <= 20; ++c)
        csv += (c > 1 ? "," : "") + std::string("measurement.") + std::to_string(c);
    csv += "\n";
    for (int r = 0; r < 80; ++r) {
        // A field such as 79020.0000012345e3 has 18 characters, so the last row takes 379 with its
        // commas and has to be spread over several lines of the data file.
        for (int c = 1; c <= 20; ++c)
            csv += (c > 1 ? "," : "") + std::to_string(r * 1000 + c) + ".0000012345e3";
        csv += "\n";
    }
    write_file(dir.path + "/wide.csv", csv);
    kv_test::ChildOutput imported = run_import({"wide.csv", "WIDE.DAT"}, dir.path);
    ASSERT_EQ(imported.status, 0) << imported.err;
    std::string data = read_file(dir.path + "/WIDE.DAT");
    for (const std::string& line : output_lines(data)) EXPECT_LE(line.size(), 126u) << line;
    Listing listing = program_listing(dir.path, "WIDE.DAT");
    EXPECT_EQ(listing.names, printed_names(imported.out));
    ASSERT_EQ(listing.rows.size(), 80u);
    // The listing shows three decimals.
    ASSERT_EQ(listing.rows[79].size(), 20u);
    // The value is 79020000.0012345 and is listed as 79020000.001; the difference of 0.0002345 is
    // within half a unit of the third decimal.
    EXPECT_NEAR(std::strtod(listing.rows[79][19].c_str(), nullptr), 79020.0000012345e3, 0.0005);
}

TEST(ImportCommandLine, OutputIsWholeOrNotThereAndNeverTheInput)
{
    TempDir dir;
    write_file(dir.path + "/in.csv", "a,b\n1,2\n3,4\n");
    write_file(dir.path + "/bad.csv", "a,b\n1,2\n3,Inf\n");
    write_file(dir.path + "/OLD.DAT", "old\n");
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* err;  // a part of standard error
    };
    // Status 1 stands for trouble with files or their data, 2 for a wrong command line. The cases
    // share one folder, so a case that wrote a file would show in the checks after the loop.
    const Case cases[] = {
        {{"in.csv", "OLD.DAT"},
         1,
         "kovramel-import: OLD.DAT: exists already; --force replaces it\n"},
        {{"--force", "in.csv", "in.csv"}, 1, "in.csv: is the input file"},
        {{"bad.csv", "NEW.DAT"}, 1, "bad.csv, line 3, column 2 \"b\": \"Inf\" is infinite"},
        {{"missing.csv"}, 1, "kovramel-import: missing.csv: No such file or directory\n"},
        {{"--rows=5-1", "in.csv"}, 2, "--rows: \"5-1\" is not FIRST-LAST"},
        {{"--separator=pipe", "in.csv"},
         2,
         "--separator: \"pipe\" is none of comma, tab, semicolon"},
        {{"--frobnicate", "in.csv"}, 2, "unknown option --frobnicate"},
        {{"in.csv", "-s"}, 2, "option -s needs a value"},
        {{}, 2, "no INPUT file named"},
        {{"in.csv", ".", "x"}, 2, "more than INPUT and OUTPUT named"},
        {{"in.csv", "."}, 1, ".: is a directory"},
    };
    for (const Case& c : cases) {
        kv_test::ChildOutput r = run_import(c.args, dir.path);
        const std::string what = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(r.status, c.status) << what;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        // Holds also for the cases without OUTPUT, where the data would have gone to standard
        // output.
        EXPECT_EQ(r.out, "") << what;
    }
    EXPECT_EQ(read_file(dir.path + "/OLD.DAT"), "old\n");
    EXPECT_EQ(read_file(dir.path + "/in.csv"), "a,b\n1,2\n3,4\n");
    // The bad value is on the third line, after a good row, and still no partial file may remain.
    EXPECT_FALSE(file_exists_at(dir.path + "/NEW.DAT"));

    // --force replaces; without OUTPUT the file goes to standard output, the names to standard
    // error.
    kv_test::ChildOutput forced = run_import({"-f", "in.csv", "OLD.DAT"}, dir.path);
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_NE(read_file(dir.path + "/OLD.DAT").find("A B\n1 2\n3 4\n"), std::string::npos);
    // Rows are counted without the header: row 2 of column b is the 4 in "3,4".
    kv_test::ChildOutput chosen =
        run_import({"-s", "comma", "-c", "b", "-r", "2", "in.csv"}, dir.path);
    EXPECT_EQ(chosen.status, 0) << chosen.err;
    EXPECT_NE(chosen.out.find("\nB\n4\n"), std::string::npos) << chosen.out;
    // No separator is given: the semicolon and the decimal comma must be recognised from the
    // input, so that "1,5;2" becomes 1.5 and 2.
    kv_test::ChildOutput piped = run_import({"-"}, dir.path, "x;y\n1,5;2\n");
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_NE(piped.out.find("!! standard input\n"), std::string::npos) << piped.out;
    EXPECT_NE(piped.out.find("X Y\n1.5 2\n"), std::string::npos) << piped.out;
    EXPECT_NE(piped.err.find("  X          <- column 1 \"x\"\n"), std::string::npos) << piped.err;
    // Nothing but the files named is left in the folder (no temporary file).
    std::vector<std::string> entries;
    if (DIR* d = ::opendir(dir.path.c_str())) {
        // The length test passes over "." and ".." but keeps longer names that begin with a dot,
        // so a hidden temporary file would be noticed.
        while (dirent* e = ::readdir(d)) {
            if (e->d_name[0] != '.' || std::string(e->d_name).size() > 2)
                entries.push_back(e->d_name);
        }
        ::closedir(d);
    }
    // readdir promises no order, and the comparison needs one; capitals sort before small letters,
    // hence OLD.DAT first.
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"OLD.DAT", "bad.csv", "in.csv"}));
    kv_test::ChildOutput help = run_import({"--help"}, dir.path);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: kovramel-import [OPTIONS] INPUT [OUTPUT]\n", 0), 0u)
        << help.out;
    EXPECT_EQ(help.err, "");
}
