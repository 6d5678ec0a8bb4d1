#pragma once
// The data layer's work areas: the data matrix of a pass and the reader's
// work, reserved and given back step by step in the start-up order (see
// support/work_area.h).

#include <cstddef>

#include "data/data_input.h"
#include "data/data_matrix.h"

// The blocks of `step`; false when one is refused (what was reserved stays
// bound, for the release).
bool reserve_data_step(int step, DataMatrix& data, ReaderWork& reader);
// The blocks of `step` in the reverse order; safe after a partial reservation.
void release_data_step(int step, DataMatrix& data, ReaderWork& reader);
// Their size in the storage figure.
std::size_t data_step_bytes(int step);
