#include "support/exit_actions.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define KOVRAMEL_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KOVRAMEL_LEAK_CHECK 1
#endif
#endif
#ifdef KOVRAMEL_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif
#ifdef KOVRAMEL_COVERAGE
extern "C" void __gcov_dump(void);
#endif

namespace {

constexpr int MAX_EXIT_ACTIONS = 8;
ExitAction g_actions[MAX_EXIT_ACTIONS];
int g_action_count = 0;
int g_exit_status = EXIT_STATUS_OK;
bool g_ending = false;

// _Exit skips what a normal process end would do for the build's tools: the
// sanitizer's leak check and the coverage counters are run here instead.
void finish_for_tools()
{
#ifdef KOVRAMEL_LEAK_CHECK
    // A leak report ends the process with the sanitizer's own status.
    __lsan_do_leak_check();
#endif
#ifdef KOVRAMEL_COVERAGE
    __gcov_dump();
#endif
}

}  // namespace

void install_exit_action(ExitAction action)
{
    if (g_action_count < MAX_EXIT_ACTIONS) g_actions[g_action_count++] = action;
}

void set_exit_status(int status) { g_exit_status = status; }
bool program_ending() { return g_ending; }
int current_exit_status() { return g_exit_status; }

void end_program(int status)
{
    if (!g_ending) {
        g_ending = true;
        g_exit_status = status;
        // Newest first; an action that ends the program itself cannot run the chain twice.
        while (g_action_count > 0) {
            ExitAction action = g_actions[--g_action_count];
            action();
        }
    }
    std::fflush(nullptr);
    finish_for_tools();
    std::_Exit(g_exit_status);
}
