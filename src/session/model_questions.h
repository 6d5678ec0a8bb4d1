#pragma once
// The questions of one regression's model and the messages that refuse it.

#include "data/data_input.h"
#include "lad/lad_types.h"

// false (after its message) with fewer than two variables in the data.
bool require_two_variables(int variable_count);
// The dependent variable's number; 0 when END was typed.
int ask_dependent_variable(const DataMatrix& data);
void ask_explaining_variables(const DataMatrix& data, ReaderWork& work, ModelSpec& model);
// false (after its message) without two more observations than explaining variables.
bool check_degrees_of_freedom(int k, int n);
bool ask_display_lp_task();
void show_dependent_help();
void show_lp_help();
