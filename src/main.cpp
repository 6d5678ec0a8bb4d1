#include "session/work_areas.h"
#include "platform/console.h"
#include "session/session.h"
#include "support/exit_actions.h"
#include "support/runtime_error.h"

int main(int argc, char** argv)
{
    // A request for memory that fails ends the program with "OUT OF MEMORY".
    install_out_of_memory_handler();
    // Exit actions run newest first: the error reporter writes into the window,
    // then the terminal is put back as it was found.
    install_exit_action(console_restore);
    install_error_reporter();
    run_session(argc, argv);
}
