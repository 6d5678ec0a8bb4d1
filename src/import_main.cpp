/*
 * Parses the arguments, runs the import and exits with its result.
 */
#include "import/import_command.h"

int main(int argc, char** argv) { return run_import(parse_import_command(argc, argv)); }
