#pragma once
// The data set of a pass and all fixed work storage, reserved once at
// start-up and given back once at the end.

#include <cstddef>
#include <cstdint>
#include <string>

#include "data/data_input.h"
#include "data/data_matrix.h"
#include "diagrams/diagrams.h"
#include "lad/lad_work.h"
#include "support/types.h"

// Every subsystem's work areas, each record owned by its subsystem, which
// also keeps the table of its blocks; reserved here step by step.
struct WorkStorage {
    ReaderWork reader;
    LadWork lad;
    DiagramWork diagrams;
    std::size_t required_bytes = 0;
};

// Writes the memory report, checks and reserves everything, binds the records'
// pointers. Ends the program ("OUT OF MEMORY", "OUT OF MEMORY FOR HUGE POINTERS")
// when memory is short.
// After the reservation it installs the handler below.
void allocate_storage(DataMatrix& data, WorkStorage& work);
void release_storage(DataMatrix& data, WorkStorage& work);

// The two steps of allocate_storage without the screen and the program end,
// for tests: the size the build needs (the "REQUIRED" figure: the layers'
// blocks of the tableaux and the memory table), and a reservation that
// reports failure.
std::size_t required_storage_bytes();
// The size of every layer's blocks of one step of the start-up order.
std::size_t work_step_bytes(int step);
bool reserve_storage(DataMatrix& data, WorkStorage& work);  // false: out of memory, nothing kept
// Test hook: the request-th block of each following reservation fails (0: none).
void set_storage_failure_at(int request);

// From now on an allocation that fails anywhere ends the program with
// "OUT OF MEMORY" (failure status) instead of an abort.
void install_out_of_memory_handler();
