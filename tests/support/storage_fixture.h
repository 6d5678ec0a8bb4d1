#pragma once
// The work areas a test runs on, reserved step by step as the session
// reserves them and given back at the end. Work is the test's record of the
// work areas of the layers it needs; reserve_test_step and release_test_step,
// written beside it, call those layers' own step functions.

#include "data/data_matrix.h"
#include "support/work_area.h"

namespace kv_test {

template <class Work> struct TestStorage {
    DataMatrix data;
    Work work;
    bool reserved = false;
    TestStorage()
    {
        for (int step = WORK_STEP_TABLEAUX; step <= WORK_STEP_BEYOND_TABLE; ++step) {
            if (!reserve_test_step(step, data, work)) {
                release();
                return;
            }
        }
        reserved = true;
    }
    ~TestStorage()
    {
        if (reserved) release();
    }
    TestStorage(const TestStorage&) = delete;
    TestStorage& operator=(const TestStorage&) = delete;

    // Newest first; safe after a partial reservation.
    void release()
    {
        for (int step = WORK_STEP_BEYOND_TABLE; step >= WORK_STEP_TABLEAUX; --step) {
            release_test_step(step, data, work);
        }
    }

    // Of a Work that holds the engine's areas.
    auto& lad() { return work.lad; }
    auto& model() { return work.lad.model; }
    auto& tableau() { return work.lad.tableau; }
    auto& result() { return work.lad.result; }
};

}  // namespace kv_test
