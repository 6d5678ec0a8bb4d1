// All storage of the program, reserved once at start-up in a fixed order and
// given back once at the end. Each layer keeps the table of its own blocks;
// here the steps of the start-up order are walked, and at each step the
// layers are asked for their blocks in the order data, engine, diagrams.

#include "session/work_areas.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>
#include <new>

#include "console/dialogue.h"
#include "data/data_storage.h"
#include "platform/memory.h"
#include "support/exit_actions.h"
#include "support/work_area.h"

namespace {

bool reserve_step(int step, DataMatrix& data, WorkStorage& work)
{
    return reserve_data_step(step, data, work.reader) && reserve_lad_step(step, work.lad) &&
           reserve_diagram_step(step, work.diagrams);
}

void release_step(int step, DataMatrix& data, WorkStorage& work)
{
    release_diagram_step(step, work.diagrams);
    release_lad_step(step, work.lad);
    release_data_step(step, data, work.reader);
}

enum class Shortage { None, Tableau, Store };

Shortage reserve_everything(DataMatrix& data, WorkStorage& work)
{
    g_work_area_trace.requests = 0;
    work.required_bytes = required_storage_bytes();
    if (!reserve_step(WORK_STEP_TABLEAUX, data, work)) return Shortage::Tableau;
    for (int step = WORK_STEP_FIRST_BLOCK; step <= WORK_STEP_BEYOND_TABLE; ++step) {
        if (!reserve_step(step, data, work)) return Shortage::Store;
    }
    for (int k = 1; k <= RECALL_LINES; ++k) work.reader.recall_lines[k].clear();
    data.variable_count = 0;
    data.observation_count = 0;
    data.header_comment.clear();
    return Shortage::None;
}

// Does not give back the blocks itself; it signals, writes the message and ends the program with
// the failure status.
[[noreturn]] void out_of_memory(std::string_view message)
{
    attention_signal();
    write_line(message);
    end_program(EXIT_STATUS_FAILURE);
}

// An allocation that fails after start-up ends the program with the message
// instead of an abort. A failure while the message itself is written ends it
// at once.
void handle_failed_allocation()
{
    // Writing the message may itself need memory. If that request fails, operator new calls this
    // handler a second time, the flag is already set, and the program ends without another attempt
    // to write. The handler must not return: operator new would repeat the failed request and call
    // it again.
    static bool reporting = false;
    if (reporting) end_program(EXIT_STATUS_FAILURE);
    reporting = true;
    out_of_memory("OUT OF MEMORY");
}

// "HEAP AVAILABLE: a, REQUIRED: r", built without any allocation, because
// the memory may already be too short for one.
void write_memory_report(std::size_t available, std::size_t required)
{
    // Large enough with 64-bit sizes: 16 characters of heading, 20 digits, 12 characters of text
    // and 20 digits make 68.
    char line[96];
    char* end = line + sizeof line;
    // Copies as much of the text as still fits before end and returns the place where the next
    // part goes.
    auto put = [&end](char* at, std::string_view text) {
        std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(end - at));
        std::memcpy(at, text.data(), n);
        return at + n;
    };
    char* at = put(line, "HEAP AVAILABLE: ");
    // to_chars writes digits without a terminating null, so the line is passed on by its length,
    // at minus line.
    at = std::to_chars(at, end, available).ptr;
    at = put(at, ", REQUIRED: ");
    at = std::to_chars(at, end, required).ptr;
    write_line(std::string_view(line, static_cast<std::size_t>(at - line)));
}

}  // namespace

std::size_t work_step_bytes(int step)
{
    return data_step_bytes(step) + lad_step_bytes(step) + diagram_step_bytes(step);
}

std::size_t required_storage_bytes()
{
    std::size_t bytes = 0;
    for (int step = WORK_STEP_TABLEAUX; work_step_counted(step); ++step)
        bytes += work_step_bytes(step);
    return bytes;
}

// Leaves the new-handler alone. Even a non-throwing request calls an installed handler first, so
// after install_out_of_memory_handler a real shortage ends the program here instead of returning
// false.
bool reserve_storage(DataMatrix& data, WorkStorage& work)
{
    if (reserve_everything(data, work) == Shortage::None) return true;
    release_storage(data, work);
    return false;
}

// Newest first, the two tableaux last; safe on a partial reservation.
void release_storage(DataMatrix& data, WorkStorage& work)
{
    for (int step = WORK_STEP_BEYOND_TABLE; step >= WORK_STEP_TABLEAUX; --step) {
        release_step(step, data, work);
    }
}

void allocate_storage(DataMatrix& data, WorkStorage& work)
{
    const std::size_t available = available_memory_bytes();
    const std::size_t required = required_storage_bytes();
    write_memory_report(available, required);
    if (required >= available) out_of_memory("OUT OF MEMORY");
    // The blocks are asked for without a handler, so that a refusal is a null pointer.
    std::new_handler previous = std::set_new_handler(nullptr);
    Shortage shortage = reserve_everything(data, work);
    std::set_new_handler(previous);
    switch (shortage) {
    case Shortage::None: break;
    case Shortage::Tableau: out_of_memory("OUT OF MEMORY FOR HUGE POINTERS");
    case Shortage::Store:
        // The check above promised room for everything; the system may still refuse.
        out_of_memory("OUT OF MEMORY");
    }
    install_out_of_memory_handler();
}

void install_out_of_memory_handler() { std::set_new_handler(handle_failed_allocation); }

void set_storage_failure_at(int request)
{
    g_work_area_trace.failure_at = request;
    g_work_area_trace.requests = 0;
}
