// The chainer: joins the segments of the selection into one chain.
#pragma once

#include "run/run_state.h"

// Handles the segment in st.ILINEx1..ILINEy2; st.iLine_cnt already counts it.
void FORCED_LINE(RunState& st);

// Copies the four values of `src` into `dst`.
void ACOPY4(Segment& dst, const Segment& src);

// After the pass: writes the first segment if it is still held unwritten,
// so that a lone selected segment is not lost, on a line of its own.
void FORCED_LINE_finish(RunState& st);
