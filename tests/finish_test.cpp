// Regressions on real data where the simplex's own loop stops short of the LAD
// fit: the program still reports the true minimum, as an independent solver finds it.

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "run_binary.h"

namespace {

struct Expected {
    std::string data;
    std::vector<std::string> model;  // dependent, then explaining
    double objective = 0;
    std::vector<double> coefficients;  // intercept first
};

Expected read_expected(const std::string& name)
{
    Expected e;
    std::istringstream in(
        read_file(std::string(KOVRAMEL_SOURCE_DIR) + "/tests/data/finish/" + name));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "data") words >> e.data;
        if (key == "model")
            for (std::string w; words >> w;) e.model.push_back(w);
        if (key == "objective") words >> e.objective;
        if (key == "coefficients")
            for (double v; words >> v;) e.coefficients.push_back(v);
    }
    return e;
}

// The number after "= " on the report line that starts with the label.
double labelled_value(const std::string& report, const std::string& label)
{
    std::size_t at = report.find("\n" + label);
    if (at == std::string::npos) return NAN;
    std::size_t eq = report.find("= ", at);
    return std::strtod(report.c_str() + eq + 2, nullptr);
}

// The coefficient on the results row of a variable (names are shown upper-cased).
double coefficient(const std::string& report, std::string name)
{
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string head = std::string(13 - name.size(), ' ') + name + " ";
    std::size_t at = report.find("\n" + head);
    if (at == std::string::npos) return NAN;
    return std::strtod(report.c_str() + at + 1 + head.size(), nullptr);
}

}  // namespace

TEST(Finish, ReportedFitIsTheTrueMinimum)
{
    for (const char* name :
         {"longley_employed.expected", "state_income.expected", "state_area.expected"}) {
        Expected e = read_expected(name);
        ASSERT_FALSE(e.model.empty()) << name;
        TempDir dir;
        write_file(dir.file(e.data),
                   read_file(std::string(KOVRAMEL_SOURCE_DIR) + "/tests/data/finish/" + e.data));
        std::string explaining;
        for (std::size_t i = 1; i < e.model.size(); ++i) explaining += e.model[i] + " ";
        using namespace dialogue;
        const Script script = from_file(e.data) + report_to("R.LIS") +
                              regression(e.model[0], explaining, "y") + to_the_end();
        RunResult r = run_kovramel({.dialogue = script, .cwd = dir.path});
        EXPECT_EQ(r.unanswered, "") << name << "\n" << r.out;
        ASSERT_EQ(r.status, 0) << name << "\n" << r.out;
        std::string report = read_file(dir.file("R.LIS"));

        // Four decimals are shown: the figures agree to the last one.
        double sum = labelled_value(report, "SUM OF ABSOLUTE RESIDUALS");
        EXPECT_NEAR(sum, e.objective, 6e-5 + 1e-10 * e.objective) << name << "\n" << report;
        ASSERT_EQ(e.coefficients.size(), e.model.size()) << name;
        double intercept = coefficient(report, "INTERCEPT");
        EXPECT_NEAR(intercept, e.coefficients[0], 6e-5 + 1e-9 * std::fabs(e.coefficients[0]))
            << name;
        for (std::size_t i = 1; i < e.model.size(); ++i) {
            double b = coefficient(report, e.model[i]);
            EXPECT_NEAR(b, e.coefficients[i], 6e-5 + 1e-9 * std::fabs(e.coefficients[i]))
                << name << " " << e.model[i];
        }
        double inaccuracy = labelled_value(report, "INACCURACY OF THE LP SOLUTION");
        EXPECT_LT(inaccuracy, 1e-6) << name;
    }
}
