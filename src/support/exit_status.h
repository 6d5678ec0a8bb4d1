#pragma once
// The exit statuses of the program, seen by every layer (the platform layer
// too, which ends the program when scripted input runs out).

constexpr int EXIT_STATUS_OK = 0;               // normal end, help screen, confirmed abort
constexpr int EXIT_STATUS_GRAPHICS_DRIVER = 1;  // a graphics driver could not be registered
constexpr int EXIT_STATUS_INPUT_ENDED = 2;      // scripted input ran out before the program ended
constexpr int EXIT_STATUS_FAILURE = 3;          // the program could not do its job
