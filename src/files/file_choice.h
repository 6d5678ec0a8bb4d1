#pragma once
// The settings of the input and output file questions that survive a pass.

#include <string>

struct InputChoice {
    bool input_from_file = true;
    std::string recall_name;       // Cursor-Up at "INPUT FILE NAME? "
    std::string one_time_default;  // pre-filled answer of the next asking only
    std::string input_file_name;   // the chosen file: a full path
};

struct OutputChoice {
    std::string recall_name;  // Cursor-Up at "OUTPUT FILE NAME? "
    std::string one_time_default;
};
