#pragma once
// The program's storage for a test, reserved as the session reserves it and
// given back at the end.

#include "session/work_areas.h"

namespace kv_test {

struct TestStorage {
    DataMatrix data;
    WorkStorage work;
    bool reserved = false;
    TestStorage() { reserved = reserve_storage(data, work); }
    ~TestStorage()
    {
        if (reserved) release_storage(data, work);
    }
    TestStorage(const TestStorage&) = delete;
    TestStorage& operator=(const TestStorage&) = delete;

    LadWork& lad() { return work.lad; }
    ModelSpec& model() { return work.lad.model; }
    LpTableau& tableau() { return work.lad.tableau; }
    LadResult& result() { return work.lad.result; }
};

}  // namespace kv_test
