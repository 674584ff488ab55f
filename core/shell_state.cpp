/*
 * Defines the one process-wide shell record that the header declares.
 */
#include "core/shell_state.h"

ShellState g_Shell;
