// The record dispatcher: the one pass over the exchange file.
#pragma once

#include "run/run_state.h"

// How the pass ended.
enum class PassEnd { done, read_error };

// Reads and dispatches records from st.fp until its end or until `max`
// records have been read, writing to st.fpw.
PassEnd JW_PATTERN_HD_L(RunState& st, unsigned max);

// Called for each "ci" record: a trace line at test level 2.
void CI_PRO(const RunState& st);
