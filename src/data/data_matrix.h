#pragma once
// The data set of a pass: names, values variable by variable, a missing flag
// per value, the counts and the "!!" comment. The readers fill it; the
// engine, the reports and the diagrams only read it.

#include <string>

#include "support/types.h"

struct DataMatrix {
    int variable_count = 0;
    int observation_count = 0;
    std::string* names = nullptr;  // [1..MAX_VARIABLES]
    // (MAX_VARIABLES + 1) columns of (OBSERVATION_SLOTS + 1) entries, variable
    // by variable; column 0 and slot 0 are unused.
    Real* values = nullptr;
    bool* missing = nullptr;
    std::string header_comment;  // the "!!" line as written, in UTF-8
};

constexpr int DATA_COLUMN_STRIDE = OBSERVATION_SLOTS + 1;

inline Real& data_value(DataMatrix& d, int variable, int observation)
{
    return d.values[variable * DATA_COLUMN_STRIDE + observation];
}
inline Real data_value(const DataMatrix& d, int variable, int observation)
{
    return d.values[variable * DATA_COLUMN_STRIDE + observation];
}
inline bool& data_missing(DataMatrix& d, int variable, int observation)
{
    return d.missing[variable * DATA_COLUMN_STRIDE + observation];
}
inline bool data_missing(const DataMatrix& d, int variable, int observation)
{
    return d.missing[variable * DATA_COLUMN_STRIDE + observation];
}
// The whole column of a variable: column[o] is observation o (o = 1..81).
inline const Real* data_column(const DataMatrix& d, int variable)
{
    return d.values + variable * DATA_COLUMN_STRIDE;
}
