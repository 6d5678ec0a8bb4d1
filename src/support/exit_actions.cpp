#include "support/exit_actions.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

constexpr int MAX_EXIT_ACTIONS = 8;
ExitAction g_actions[MAX_EXIT_ACTIONS];
int g_action_count = 0;
int g_exit_status = EXIT_STATUS_OK;
bool g_ending = false;

}  // namespace

void install_exit_action(ExitAction action)
{
    if (g_action_count < MAX_EXIT_ACTIONS) g_actions[g_action_count++] = action;
}

void set_exit_status(int status) { g_exit_status = status; }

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
    std::_Exit(g_exit_status);
}
