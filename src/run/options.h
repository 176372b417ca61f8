// Command-line options: test level (t) and marker mode (m).
#pragma once

#include "run/run_state.h"

// Reads one option argument, lead character "-" or "/" included.
void opt(RunState& st, const char* arg);
