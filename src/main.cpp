#include "platform/console.h"
#include "session/session.h"
#include "support/exit_actions.h"
#include "support/runtime_error.h"

int main(int argc, char** argv)
{
    // Exit actions run newest first: the error reporter writes into the window,
    // then the terminal is put back as it was found.
    install_exit_action(console_restore);
    install_error_reporter();
    run_session(argc, argv);
}
