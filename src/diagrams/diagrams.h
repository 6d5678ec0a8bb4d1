#pragma once
// Scatter diagrams after a regression.

#include "data/storage.h"
#include "lad/lad_types.h"
#include "report/report_writer.h"

void character_diagram_dialogue(ReportOutput& out, const DataMatrix& data, WorkStorage& work);
void graphics_diagram_dialogue(const DataMatrix& data, WorkStorage& work, bool& use_cga_graphics);
void show_low_resolution_help();
void show_high_resolution_help();
