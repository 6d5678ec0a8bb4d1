#pragma once
// For the engine tests: storage, data sets from text in the data-file format,
// the expected figures written by scripts/r/engine_reference.R, one whole
// regression, and a child process with scripted keys whose screen output and
// report file are captured.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "data/data_storage.h"
#include "lad/lad.h"
#include "lad/finish/lp_finish.h"
#include "platform/console.h"
#include "report/report_test_support.h"
#include "support/exit_actions.h"
#include "storage_fixture.h"
#include "test_support.h"

// The engine tests' work areas: the engine's and the data layer's below it.
struct LadTestWork {
    ReaderWork reader;
    LadWork lad;
};
inline bool reserve_test_step(int step, DataMatrix& data, LadTestWork& work)
{
    return reserve_data_step(step, data, work.reader) && reserve_lad_step(step, work.lad);
}
inline void release_test_step(int step, DataMatrix& data, LadTestWork& work)
{
    release_lad_step(step, work.lad);
    release_data_step(step, data, work.reader);
}

namespace lad_test {

using Engine = kv_test::TestStorage<LadTestWork>;

// ---- storage -------------------------------------------------------------------------

// ---- data sets -------------------------------------------------------------------------

// A number as the data reader converts it: integer digits left to right, the
// fraction digits right to left. False for anything else.
inline bool convert_number(std::string_view text, Real& value)
{
    bool negative = false;
    std::size_t i = 0;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        i = 1;
    }
    std::size_t point = text.find('.', i);
    std::string_view whole =
        text.substr(i, point == std::string_view::npos ? text.npos : point - i);
    std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if (whole.empty() && fraction.empty()) return false;
    Real integer = 0;
    for (char c : whole) {
        if (c < '0' || c > '9') return false;
        integer = integer * 10 + (c - '0');
    }
    Real part = 0;
    for (std::size_t k = fraction.size(); k-- > 0;) {
        char c = fraction[k];
        if (c < '0' || c > '9') return false;
        part = (part + (c - '0')) / 10;
    }
    value = integer + part;
    if (negative) value = -value;
    return true;
}

// Fills the matrix from text in the data-file format: "!" comments, a "!!"
// header, the names row, observations with "#" for missing values, "&" at the
// end of a line continuing the row, END. Returns false on anything it cannot read.
inline bool load_data_text(const std::string& text, DataMatrix& data)
{
    std::istringstream in(text);
    std::string line;
    std::string row;
    std::vector<std::vector<std::string>> rows;
    data.header_comment.clear();
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("!!", 0) == 0) {
            if (rows.empty() && data.header_comment.empty()) data.header_comment = line.substr(2);
            continue;
        }
        std::size_t bang = line.find('!');
        if (bang != std::string::npos) line.resize(bang);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        bool continued = !line.empty() && line.back() == '&';
        if (continued) line.pop_back();
        row += " " + line;
        if (continued) continue;
        std::vector<std::string> items;
        std::istringstream words(row);
        std::string item;
        while (words >> item) {
            for (char& c : item) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            items.push_back(item);
        }
        row.clear();
        if (items.empty()) continue;
        if (items.size() == 1 && items[0] == "END") break;
        rows.push_back(items);
    }
    if (rows.empty() || rows[0].size() > static_cast<std::size_t>(MAX_VARIABLES)) return false;
    data.variable_count = static_cast<int>(rows[0].size());
    for (int v = 1; v <= data.variable_count; ++v) data.names[v] = rows[0][v - 1];
    data.observation_count = static_cast<int>(rows.size()) - 1;
    if (data.observation_count > OBSERVATION_SLOTS) return false;
    for (int o = 1; o <= data.observation_count; ++o) {
        const std::vector<std::string>& items = rows[o];
        if (items.size() != rows[0].size()) return false;
        for (int v = 1; v <= data.variable_count; ++v) {
            const std::string& item = items[v - 1];
            data_missing(data, v, o) = item == "#";
            data_value(data, v, o) = 0;
            if (item != "#" && !convert_number(item, data_value(data, v, o))) return false;
        }
    }
    return true;
}

inline std::string read_text_file(const std::string& path) { return kv_test::read_file(path); }

inline std::string engine_data_path(const std::string& name)
{
    return std::string(KOVRAMEL_SOURCE_DIR) + "/tests/data/engine/" + name;
}

inline int variable_number(const DataMatrix& data, const std::string& name)
{
    for (int v = 1; v <= data.variable_count; ++v) {
        if (data.names[v] == name) return v;
    }
    return 0;
}

// The model as the dialogue leaves it: explaining variables, the dependent
// at k + 1, the complete observations. False when a name is unknown.
inline bool set_model(Engine& e, const std::string& dependent,
                      const std::vector<std::string>& explaining)
{
    ModelSpec& m = e.model();
    for (int v = 1; v <= MAX_VARIABLES; ++v) m.used_variables[v] = -1;
    int k = 0;
    for (const std::string& name : explaining) {
        int v = variable_number(e.data, name);
        if (v == 0) return false;
        m.used_variables[++k] = v;
    }
    m.explaining_count = k;
    m.dependent_index = variable_number(e.data, dependent);
    if (m.dependent_index == 0) return false;
    m.used_variables[k + 1] = m.dependent_index;
    mark_incomplete_observations(e.data, m);
    count_complete_observations(e.data, m);
    return true;
}

// A status as a child's exit code, for the tests that end a child with it.
inline int exit_code_of(LpStatus status) { return static_cast<int>(status); }

// Storage, the data set from `text` and the model, each checked.
inline void load(Engine& e, const std::string& text, const std::string& dependent,
                 const std::vector<std::string>& explaining)
{
    ASSERT_TRUE(e.reserved);
    ASSERT_TRUE(lad_test::load_data_text(text, e.data));
    ASSERT_TRUE(lad_test::set_model(e, dependent, explaining));
}

// An empty tableau of one level with `rows` rows and `columns` columns, the
// columns named V1, V2, ..., the rows E1, E2, ...
inline void shape(LpTableau& t, int rows, int columns)
{
    clear_lp_tableau(t);
    t.row_count = rows;
    t.column_count = columns;
    t.level_count = 1;
    t.level_names[1] = "C1";
    t.filled_rows = rows;
    t.filled_width = lp_row_width(columns);
    for (int j = 1; j <= columns; ++j)
        t.column_names[j] = std::string("V").append(std::to_string(j));
    for (int r = 1; r <= rows; ++r) t.row_names[r] = std::string("E").append(std::to_string(r));
}

// A solve without display or observer, with or without the finish.
inline LpOptions quiet_options(bool finish = true)
{
    LpOptions options;
    options.finish = finish;
    return options;
}

// Build, snapshot, solve (no display), and every result. Returns the LP status.
inline LpStatus run_regression(Engine& e, bool finish = true, StdErrorsNote* note = nullptr)
{
    LpStatus status = build_lp_task(e.data, e.model(), e.tableau());
    if (status != LpStatus::Ok) return status;
    take_lp_snapshot(e.tableau(), e.work.lad.snapshot);
    status = solve_lp(e.tableau(), e.work.lad.snapshot, quiet_options(finish), e.lad(), e.result());
    if (status != LpStatus::Ok) return status;
    const StdErrorsNote told = compute_lad_results(e.data, e.lad());
    if (note != nullptr) *note = told;
    return status;
}

// ---- expected figures ------------------------------------------------------------------

struct Expected {
    std::map<std::string, std::vector<std::string>> fields;

    bool has(const std::string& key) const { return fields.count(key) != 0; }
    const std::vector<std::string>& words(const std::string& key) const
    {
        static const std::vector<std::string> none;
        auto found = fields.find(key);
        return found == fields.end() ? none : found->second;
    }
    std::vector<Real> numbers(const std::string& key) const
    {
        std::vector<Real> values;
        for (const std::string& w : words(key)) {
            values.push_back(w == "NA" ? UNDEFINED_REAL : std::strtod(w.c_str(), nullptr));
        }
        return values;
    }
    Real number(const std::string& key) const
    {
        std::vector<Real> values = numbers(key);
        return values.empty() ? std::nan("") : values[0];
    }
    bool flag(const std::string& key) const { return number(key) != 0; }
};

inline Expected read_expected(const std::string& path)
{
    Expected expected;
    std::istringstream in(read_text_file(path));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string key;
        words >> key;
        std::vector<std::string> values;
        std::string w;
        while (words >> w) values.push_back(w);
        expected.fields[key] = values;
    }
    return expected;
}

// ---- child processes -------------------------------------------------------------------

struct ChildRun {
    int status = -1;     // exit status, or 128 + signal
    std::string screen;  // plain output of the console, BEL as the byte 7
    std::string report;  // the report file, when the body wrote one
};

// Runs body in a child whose keys come from `keys`; `report_path` receives
// the name of a file the body may use for a report. The child ends through
// end_program.
inline ChildRun run_in_child(const std::function<void(const std::string& report_path)>& body,
                             const std::string& keys = "")
{
    kv_test::ScratchDir dir;
    if (dir.path.empty()) return {};
    const std::string report_path = dir.file("report.lis");
    report_test::ChildResult child = report_test::run_in_child([&] { body(report_path); }, keys);
    return {child.status, child.screen, read_text_file(report_path)};
}

using kv_test::lines_of;

// A report on a file (opened by the body in the child).
inline bool open_file_report(ReportOutput& out, const std::string& path, int columns_per_row = 6)
{
    out.destination_name = path;
    out.to_file = true;
    out.left_margin = 0;
    out.formfeed = false;
    out.columns_per_row = columns_per_row;
    out.date_time_text = "Tue-10-October-1995 10:00:00";
    out.input_file_name = "test.dat";
    return open_report_stream(out);
}

}  // namespace lad_test
