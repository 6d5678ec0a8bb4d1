#include <sys/resource.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "console/dialogue.h"
#include "data/data_test_support.h"
#include "lad/results/fit_ranges.h"
#include "lad/simplex/lp_columns.h"
#include "lad/finish/lp_finish.h"
#include "session/work_areas.h"
#include "data/data_storage.h"
#include "support/work_area.h"
#include "platform/memory.h"
#include "test_support.h"

namespace {

using kv_test::ADDRESS_SANITIZER;

bool aligned_to_64(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % 64 == 0; }

// Reads the full stride, so the padding behind the columns in use must be cleared as well.
bool zero_row(const Real* row)
{
    for (int i = 0; i < LP_ROW_STRIDE; ++i) {
        if (row[i] != 0) return false;
    }
    return true;
}

// Every pointer the reservation binds, for the checks that all are set or all are empty.
std::vector<const void*> bound_pointers(const DataMatrix& d, const WorkStorage& work)
{
    const ReaderWork& w = work.reader;
    const LadWork& l = work.lad;
    const DiagramWork& g = work.diagrams;
    const ModelSpec& m = l.model;
    const LpTableau& t = l.tableau;
    const LpSnapshot& s = l.snapshot;
    const LadResult& r = l.result;
    return {d.names,
            d.values,
            d.missing,
            w.row_values,
            w.row_missing,
            w.row_items,
            w.recall_lines,
            l.sort_work,
            g.x,
            g.y,
            l.cross_products,
            g.grid,
            l.accuracy_work,
            l.finish,
            l.columns,
            l.ranges,
            m.used_variables,
            m.incomplete,
            m.explaining_names,
            t.column_names,
            t.row_names,
            t.level_names,
            t.rows,
            t.rhs,
            t.objective,
            t.criteria,
            t.basis,
            s.rows,
            s.rhs,
            s.basis,
            r.coefficients,
            r.means,
            r.medians,
            r.predicted,
            r.residuals,
            r.std_errors,
            r.t_values,
            r.probabilities};
}

TEST(Storage, ReservationBindsEveryStore)
{
    DataMatrix data;
    WorkStorage work;
    ASSERT_TRUE(reserve_storage(data, work));
    for (const void* p : bound_pointers(data, work)) EXPECT_NE(p, nullptr);
    EXPECT_EQ(work.required_bytes, required_storage_bytes());

    // The rows of both tableaux are separate blocks, aligned and cleared.
    std::set<const Real*> rows;
    for (Real** table : {work.lad.tableau.rows, work.lad.snapshot.rows}) {
        EXPECT_EQ(table[0], nullptr);
        for (int i = 1; i <= MAX_LP_ROWS; ++i) {
            ASSERT_NE(table[i], nullptr);
            EXPECT_TRUE(aligned_to_64(table[i]));
            EXPECT_TRUE(zero_row(table[i]));
            rows.insert(table[i]);
        }
    }
    EXPECT_EQ(rows.size(), static_cast<std::size_t>(2 * MAX_LP_ROWS));
    EXPECT_TRUE(aligned_to_64(work.lad.tableau.objective) && zero_row(work.lad.tableau.objective));
    EXPECT_TRUE(aligned_to_64(work.lad.tableau.criteria) && zero_row(work.lad.tableau.criteria));

    // Texts that may reach the full length have their buffers already.
    for (int i = 1; i <= MAX_VARIABLES; ++i) {
        EXPECT_GE(data.names[i].capacity(), MAX_TEXT_LENGTH);
        EXPECT_GE(work.reader.row_items[i].capacity(), MAX_TEXT_LENGTH);
        EXPECT_GE(work.lad.model.explaining_names[i].capacity(), MAX_TEXT_LENGTH);
    }
    // The header comment as written: its line in UTF-8, four bytes a character at most.
    EXPECT_GE(data.header_comment.capacity(), static_cast<std::size_t>(MAX_LINE_LENGTH - 2) * 4);
    for (int k = 1; k <= RECALL_LINES; ++k) {
        EXPECT_TRUE(work.reader.recall_lines[k].empty());
        EXPECT_GE(work.reader.recall_lines[k].capacity(), MAX_TEXT_LENGTH);
    }

    // The last entry of every range can be written (the sanitizer build sees an overrun).
    data_value(data, MAX_VARIABLES, OBSERVATION_SLOTS) = 1.5;
    data_missing(data, MAX_VARIABLES, OBSERVATION_SLOTS) = true;
    EXPECT_EQ(data_column(data, MAX_VARIABLES)[OBSERVATION_SLOTS], 1.5);
    work.lad.cross_products[MAX_VARIABLES * (MAX_VARIABLES + 1) + MAX_VARIABLES] = 1;
    work.diagrams.grid[DIAGRAM_GRID_ROWS * DIAGRAM_GRID_COLUMNS - 1] = '*';
    work.lad.sort_work[OBSERVATION_SLOTS] = work.diagrams.x[OBSERVATION_SLOTS] =
        work.diagrams.y[OBSERVATION_SLOTS] = 2;
    work.lad.result.predicted[OBSERVATION_SLOTS] = work.lad.result.residuals[OBSERVATION_SLOTS] = 3;
    work.lad.model.incomplete[OBSERVATION_SLOTS] = 1;
    work.lad.model.used_variables[MAX_VARIABLES] = -1;
    work.reader.row_values[MAX_VARIABLES] = work.lad.result.probabilities[MAX_VARIABLES] = 4;
    work.reader.row_missing[MAX_VARIABLES] = true;
    work.lad.tableau.column_names[MAX_LP_COLUMNS] = "D202";
    work.lad.tableau.row_names[MAX_LP_ROWS] = "R80";
    work.lad.tableau.level_names[1] = "LEVEL1";
    work.lad.tableau.rhs[MAX_LP_ROWS] = work.lad.snapshot.rhs[MAX_LP_ROWS] =
        work.lad.accuracy_work[MAX_LP_ROWS] = 5;
    work.lad.tableau.basis[MAX_LP_ROWS] = work.lad.snapshot.basis[MAX_LP_ROWS] = 6;
    work.lad.tableau.rows[MAX_LP_ROWS][LP_ROW_STRIDE - 1] = 7;

    release_storage(data, work);
    for (const void* p : bound_pointers(data, work)) EXPECT_EQ(p, nullptr);
}

// The records that come from zeroed pages start exactly as value-initialised ones.
TEST(Storage, ZeroedRecordsStartAsValueInitialisedOnes)
{
    DataMatrix data;
    WorkStorage work;
    ASSERT_TRUE(reserve_storage(data, work));
    auto finish = std::make_unique<LpFinishArea>();
    auto columns = std::make_unique<LpColumnStore>();
    auto ranges = std::make_unique<FitRangeWork>();
    EXPECT_EQ(std::memcmp(work.lad.finish, finish.get(), sizeof(LpFinishArea)), 0);
    EXPECT_EQ(std::memcmp(work.lad.columns, columns.get(), sizeof(LpColumnStore)), 0);
    EXPECT_EQ(std::memcmp(work.lad.ranges, ranges.get(), sizeof(FitRangeWork)), 0);
    EXPECT_EQ(work.lad.finish->work.b_size, 1);
    EXPECT_TRUE(work.lad.finish->work.whole_tableau);
    release_storage(data, work);
}

// The rows of a tableau share one block; the sanitizer build still sees a
// row's overrun into the next.
TEST(Storage, RowOverrunIsSeenBySanitizer)
{
    if (!ADDRESS_SANITIZER) GTEST_SKIP() << "only the sanitizer build fences the rows";
    EXPECT_DEATH(
        {
            DataMatrix data;
            WorkStorage work;
            if (reserve_storage(data, work)) {
                volatile Real* row = work.lad.tableau.rows[1];
                row[LP_ROW_STRIDE] = 1;
            }
        },
        "use-after-poison|unknown-crash");
}

TEST(Storage, EveryFailedRequestLeavesNothingReserved)
{
    int failures = 0;
    bool reserved = false;
    for (int n = 1; n < 10000 && !reserved; ++n) {
        DataMatrix data;
        WorkStorage work;
        set_storage_failure_at(n);
        reserved = reserve_storage(data, work);
        if (!reserved) {
            ++failures;
            for (const void* p : bound_pointers(data, work))
                ASSERT_EQ(p, nullptr) << "request " << n;
        } else {
            release_storage(data, work);
        }
    }
    set_storage_failure_at(0);
    EXPECT_TRUE(reserved);
    // Both tableaux (two row tables and 160 rows) come before everything else.
    EXPECT_GT(failures, 2 * (MAX_LP_ROWS + 1));
}

// Each step's size in the tables is what its blocks really take, and the
// "REQUIRED" figure is the sum over the tableaux and the memory table.
TEST(Storage, EveryStepTakesTheSizeItsTableCounts)
{
    DataMatrix data;
    WorkStorage work;
    std::size_t counted = 0;
    for (int step = WORK_STEP_TABLEAUX; step <= WORK_STEP_BEYOND_TABLE; ++step) {
        const std::size_t before = g_work_area_trace.bytes;
        ASSERT_TRUE(reserve_data_step(step, data, work.reader) &&
                    reserve_lad_step(step, work.lad) && reserve_diagram_step(step, work.diagrams))
            << step;
        const std::size_t taken = g_work_area_trace.bytes - before;
        EXPECT_EQ(taken, work_step_bytes(step)) << "step " << step;
        if (work_step_counted(step)) counted += taken;
    }
    EXPECT_EQ(counted, required_storage_bytes());
    // The finish's area and the column store lie beyond the figure.
    EXPECT_GT(work_step_bytes(WORK_STEP_BEYOND_TABLE), 0u);
    release_storage(data, work);
    for (const void* p : bound_pointers(data, work)) EXPECT_EQ(p, nullptr);
}

// allocate_storage in a child whose address space is limited to what it uses
// now plus `headroom` bytes (0: no limit).
ChildRun allocate_with_headroom(std::size_t headroom)
{
    return run_in_child("", [headroom]() {
        if (headroom > 0) {
            // The address space in use now, read before the limit is set.
            char status[8192];
            std::size_t length = 0;
            if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
                length = std::fread(status, 1, sizeof status, f);
                std::fclose(f);
            }
            std::size_t used = 0;
            if (!parse_kilobyte_field(std::string_view(status, length), "VmSize", used))
                return std::string("no VmSize");
            struct rlimit lim {};
            ::getrlimit(RLIMIT_AS, &lim);
            lim.rlim_cur = used + headroom;
            if (::setrlimit(RLIMIT_AS, &lim) != 0) return std::string("no limit");
        }
        DataMatrix data;
        WorkStorage work;
        allocate_storage(data, work);
        write_line("RESERVED");
        return std::string("ok");
    });
}

TEST(Storage, MemoryReportLine)
{
    ChildRun run = allocate_with_headroom(0);
    ASSERT_EQ(run.status, 0) << run.out;
    const std::string head = "HEAP AVAILABLE: ";
    // rfind with position 0 looks at the start of the text only, so it tests for a prefix.
    ASSERT_EQ(run.out.rfind(head, 0), 0u) << run.out;
    std::size_t comma = run.out.find(", REQUIRED: ");
    ASSERT_NE(comma, std::string::npos);
    std::string available = run.out.substr(head.size(), comma - head.size());
    // 12 is the length of ", REQUIRED: "; the figure runs from there to the end of the line.
    std::string required = run.out.substr(comma + 12, run.out.find('\n') - comma - 12);
    EXPECT_EQ(required, std::to_string(required_storage_bytes()));
    EXPECT_EQ(available.find_first_not_of("0123456789"), std::string::npos) << available;
    // Strictly greater, because allocate_storage ends the program when the two figures are equal.
    EXPECT_GT(std::stoull(available), required_storage_bytes());
    EXPECT_NE(run.out.find("\nRESERVED\n"), std::string::npos);
}

// The messages of each stage, with the failure injected into the requests:
// the first ones belong to the tableaux, the later ones to the other stores.
TEST(Storage, EachStageHasItsMessage)
{
    struct Case {
        int failing_request;
        std::string message;
    };
    const Case cases[] = {
        {1, "<BEL>OUT OF MEMORY FOR HUGE POINTERS\n"},                      // the first row table
        {MAX_LP_ROWS + 2, "<BEL>OUT OF MEMORY FOR HUGE POINTERS\n"},        // the copy's row table
        {2 * (MAX_LP_ROWS + 1), "<BEL>OUT OF MEMORY FOR HUGE POINTERS\n"},  // the copy's last row
        {2 * (MAX_LP_ROWS + 1) + 1, "<BEL>OUT OF MEMORY\n"},                // the data matrix
        {2 * (MAX_LP_ROWS + 1) + 60, "<BEL>OUT OF MEMORY\n"},
    };
    for (const Case& c : cases) {
        ChildRun run = run_in_child("", [&c]() {
            set_storage_failure_at(c.failing_request);
            DataMatrix data;
            WorkStorage work;
            allocate_storage(data, work);
            return std::string("reserved");
        });
        EXPECT_EQ(run.status, EXIT_STATUS_FAILURE) << c.failing_request;
        std::size_t line_end = run.out.find('\n');
        EXPECT_EQ(run.out.substr(line_end + 1), c.message) << c.failing_request;
        EXPECT_EQ(run.result, "");
    }
}

// A limit on the address space just above what the process uses: the
// program reports, and never crashes, whatever the limit.
TEST(Storage, ShortAddressSpaceGivesAMessageNeverACrash)
{
    if (ADDRESS_SANITIZER)
        GTEST_SKIP() << "the sanitizer's shadow memory needs an unlimited address space";
    const std::size_t required = required_storage_bytes();
    bool out_of_memory = false;
    bool reserved = false;
    std::string outcomes;  // shown when an outcome was never seen
    for (std::size_t headroom = 4096; headroom < 2 * required + (1u << 20) && !reserved;
         headroom += 4096) {
        ChildRun run = allocate_with_headroom(headroom);
        outcomes += std::to_string(headroom) + ": " + run.out + "\n";
        ASSERT_LT(run.status, 128) << outcomes;
        ASSERT_EQ(run.out.rfind("HEAP AVAILABLE: ", 0), 0u) << outcomes;
        std::string rest = run.out.substr(run.out.find('\n') + 1);
        if (rest == "RESERVED\n") {
            EXPECT_EQ(run.status, 0);
            reserved = true;
            continue;
        }
        EXPECT_EQ(run.status, EXIT_STATUS_FAILURE) << outcomes;
        if (rest == "<BEL>OUT OF MEMORY\n")
            out_of_memory = true;
        else
            ASSERT_EQ(rest, "<BEL>OUT OF MEMORY FOR HUGE POINTERS\n") << outcomes;
    }
    EXPECT_TRUE(out_of_memory) << outcomes;
    EXPECT_TRUE(reserved) << outcomes;
}

}  // namespace
