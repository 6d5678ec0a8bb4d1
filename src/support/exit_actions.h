#pragma once
// Every end of the program goes through end_program, which runs the chain of
// exit actions (newest first) and then leaves the process.

#include "support/exit_status.h"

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
