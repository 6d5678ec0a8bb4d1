#pragma once
// The main procedure: start-up, the passes over data sets, the regression loop, the end.

[[noreturn]] void run_session(int argc, char** argv);
