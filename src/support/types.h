#pragma once
// Shared types, capacities and marker values of the whole program.

#include <cstdint>
#include <string>

using Real = double;

// The engine's marker of an undefined value, tested by exact equality.
constexpr Real UNDEFINED_REAL = 1e38;

constexpr int MAX_VARIABLES = 20;
constexpr int MAX_OBSERVATIONS = 80;
constexpr int OBSERVATION_SLOTS = 81;
constexpr int MAX_NAME_LENGTH = 10;
constexpr int RECALL_LINES = 10;

constexpr int MAX_LP_ROWS = 80;
constexpr int MAX_LP_COLUMNS = 202;

// Every text the program handles is at most this long.
constexpr std::size_t MAX_TEXT_LENGTH = 255;

// A file name may be as long as the system allows a path (PATH_MAX less its
// terminating NUL): the file-name questions and the command line take that many.
constexpr std::size_t MAX_PATH_TEXT_LENGTH = 4095;

// Texts are std::string holding code-page-437 bytes, one byte per column.
inline std::string cut_text(std::string s)
{
    if (s.size() > MAX_TEXT_LENGTH) s.resize(MAX_TEXT_LENGTH);
    return s;
}
