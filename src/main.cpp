#include "session/session.h"
#include "support/runtime_error.h"

int main(int argc, char** argv)
{
    install_error_reporter();
    run_session(argc, argv);
}
