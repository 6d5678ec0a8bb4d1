// The regression as a user runs it: the real program on the reference data
// sets, its results report against the figures R gives for them
// (tests/data/engine, written by scripts/r/engine_reference.R).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "run_binary.h"

namespace {

// Runs the program once for each reference data set and compares its printed report with the
// expected figures. The expected file is parsed into a map from key to words: its data entry names
// the file copied into a temporary folder, and its model entry supplies both the regression given
// in the dialogue and the names looked up in the report. The report is split into lines, which are
// searched by variable name or label, and the figures found there are compared within a tolerance
// that fits the printed decimals.
std::string engine_data(const std::string& name)
{
    return std::string(KOVRAMEL_SOURCE_DIR) + "/tests/data/engine/" + name;
}

// key -> words of the expected-figures file.
std::map<std::string, std::vector<std::string>> read_expected(const std::string& path)
{
    std::map<std::string, std::vector<std::string>> fields;
    std::istringstream in(read_file(path));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string key;
        std::string word;
        // A key repeated on a later line adds to the same list, and a key with no words after it
        // makes no entry.
        words >> key;
        while (words >> word) fields[key].push_back(word);
    }
    return fields;
}

// Order and length are kept, so a position in the result matches the word's position in the file.
// A word that does not begin with a number becomes 0.
std::vector<double> numbers(const std::vector<std::string>& words)
{
    std::vector<double> values;
    for (const std::string& w : words) values.push_back(std::strtod(w.c_str(), nullptr));
    return values;
}

// The row of the estimates table for a name: coefficient, standard error,
// t-value, probability.
bool estimates_row(const std::vector<std::string>& lines, const std::string& name,
                   std::vector<double>& values)
{
    for (const std::string& line : lines) {
        std::istringstream words(line);
        std::string first;
        words >> first;
        // The whole first word must match, so a search for X1 passes over a row for X10.
        if (first != name) continue;
        values.clear();
        std::string word;
        while (words >> word) values.push_back(std::strtod(word.c_str(), nullptr));
        // Other lines may begin with the same name; only one with exactly four words after it is
        // taken, otherwise the search goes on.
        if (values.size() == 4) return true;
    }
    return false;
}

// The value of a labelled summary line ("LABEL = value").
bool summary_value(const std::vector<std::string>& lines, const std::string& label, double& value)
{
    for (const std::string& line : lines) {
        if (line.rfind(label, 0) != 0) continue;
        // The first line that begins with the label decides the result: without an equals sign the
        // search ends there.
        std::size_t equals = line.find('=');
        if (equals == std::string::npos) return false;
        value = std::strtod(line.c_str() + equals + 1, nullptr);
        return true;
    }
    return false;
}

// Printed with four decimals: within half a unit of the last decimal.
constexpr double PRINTED = 0.5e-4 + 1e-9;

TEST(Engine, ResultsReportMatchesR)
{
    for (const char* name : {"stackloss", "missing", "full"}) {
        SCOPED_TRACE(name);
        auto expected = read_expected(engine_data(std::string(name) + ".expected"));
        // Looking up a missing key makes an empty list, so this check must come before model[0] is
        // used.
        ASSERT_FALSE(expected["model"].empty());
        const std::vector<std::string>& model = expected["model"];
        std::string explaining;
        // Word 0 is the dependent variable and the rest are joined by single blanks: "Y A B" gives
        // "A B".
        for (std::size_t i = 1; i < model.size(); ++i) {
            if (i > 1) explaining += ' ';
            explaining += model[i];
        }

        TempDir dir;
        write_file(dir.file("DATA.DAT"), read_file(engine_data(expected["data"].at(0))));
        // The file offered by /i, the report to out.lis, one regression, the end.
        using namespace dialogue;
        const Script script =
            from_file("") + report_to("out.lis") + regression(model[0], explaining) + to_the_end();
        RunResult run = run_kovramel({.args = {"/iDATA.DAT"}, .dialogue = script, .cwd = dir.path});
        EXPECT_EQ(run.unanswered, "") << run.out;
        // A failure here leaves the whole test, so later data sets are not run.
        ASSERT_EQ(run.status, 0) << run.out;
        EXPECT_NE(run.out.find("LP SOLUTION FOUND"), std::string::npos);
        std::vector<std::string> report = output_lines(read_file(dir.file("out.lis")));

        std::vector<double> coefficients = numbers(expected["coefficients"]);
        std::vector<double> errors = numbers(expected["std_errors"]);
        std::vector<double> t_values = numbers(expected["t_values"]);
        std::vector<double> probabilities = numbers(expected["probabilities"]);
        std::vector<double> row;
        ASSERT_TRUE(estimates_row(report, "INTERCEPT", row)) << read_file(dir.file("out.lis"));
        EXPECT_NEAR(row[0], numbers(expected["intercept"]).at(0), PRINTED);
        EXPECT_NEAR(row[1], numbers(expected["intercept_std_error"]).at(0), PRINTED);
        EXPECT_NEAR(row[2], numbers(expected["intercept_t"]).at(0), PRINTED);
        // Probabilities get 1e-5 more room, about 0.00006 in all: a printed 0.0312 still matches
        // 0.031255.
        EXPECT_NEAR(row[3], numbers(expected["intercept_prob"]).at(0), PRINTED + 1e-5);
        // The coefficient lists leave out the intercept, so model word j pairs with entry j - 1.
        for (std::size_t j = 1; j < model.size(); ++j) {
            ASSERT_TRUE(estimates_row(report, model[j], row)) << model[j];
            EXPECT_NEAR(row[0], coefficients.at(j - 1), PRINTED) << model[j];
            EXPECT_NEAR(row[1], errors.at(j - 1), PRINTED) << model[j];
            EXPECT_NEAR(row[2], t_values.at(j - 1), PRINTED) << model[j];
            EXPECT_NEAR(row[3], probabilities.at(j - 1), PRINTED + 1e-5) << model[j];
        }
        double value = 0;
        ASSERT_TRUE(summary_value(report, "STANDARD ERROR OF RESIDUALS", value));
        EXPECT_NEAR(value, numbers(expected["residual_scale"]).at(0), PRINTED);
        ASSERT_TRUE(summary_value(report, "LAD COEFFICIENT OF DETERMINATION", value));
        EXPECT_NEAR(value, numbers(expected["determination"]).at(0), PRINTED);
        ASSERT_TRUE(summary_value(report, "NUMBER OF OBSERVATIONS", value));
        // A count is a whole number, so it is compared exactly.
        EXPECT_EQ(value, numbers(expected["complete"]).at(0));
    }
}

}  // namespace
