#pragma once
// Every end of the program goes through end_program, which runs the chain of
// exit actions (newest first) and then leaves the process.

// Exit statuses of the program.
constexpr int EXIT_STATUS_OK = 0;              // normal end, help screen, confirmed abort
constexpr int EXIT_STATUS_GRAPHICS_DRIVER = 1; // a graphics driver could not be registered
constexpr int EXIT_STATUS_INPUT_ENDED = 2;     // scripted input ran out before the program ended
constexpr int EXIT_STATUS_FAILURE = 3;         // the program could not do its job

using ExitAction = void (*)();

// Puts an action in front of the chain. The chain holds at most a few actions.
void install_exit_action(ExitAction action);

// Runs every exit action once, newest first, then exits with the status.
// The status can be changed by an exit action through set_exit_status.
[[noreturn]] void end_program(int status);

void set_exit_status(int status);
int current_exit_status();
// True once end_program has started the chain.
bool program_ending();
