#pragma once
// Scatter diagrams after a regression.

#include "data/storage.h"
#include "lad/lad_types.h"
#include "report/report_writer.h"

// The session has copied the dependent variable's column into work.sort_work.
void character_diagram_dialogue(ReportOutput& out, const DataMatrix& data, const ModelSpec& model,
                                const LadResult& result, WorkStorage& work);
// Returns normally after the diagram (or after a failed graphics start that does not end the program).
void graphics_diagram_dialogue(const DataMatrix& data, const ModelSpec& model,
                               const LadResult& result, WorkStorage& work, bool& use_cga_graphics);
void show_low_resolution_help();
void show_high_resolution_help();
