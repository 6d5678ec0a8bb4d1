#pragma once
// Whether the system's print spooler has a default printer that accepts jobs.

// Asks the spooler (`lpstat -d`, then `lpstat -p` for the default printer),
// started directly with an argument vector, never through a shell. No spooler
// command, no default printer, a disabled printer or no answer within
// `time_limit_ms` (about 2 seconds by default) all mean "not ready". A command
// that does not answer in time is killed with everything it started.
bool spooler_printer_ready(int time_limit_ms = 2000);
