// Writers of the composed records and of the attribute-restore trailer.
// All append to the work file, st.fpw.
#pragma once

#include "run/run_state.h"

// Segment record " x1 y1 x2 y2 \n", each "%.12f".
void Sen(RunState& st, double x1, double y1, double x2, double y2);
void Sen_ln(RunState& st, const Segment& s);
// Layer "ly%x \n", line colour "lc%d \n", line type "lt%d \n".
void Lyout(RunState& st, int layer);
void Lcout(RunState& st, int color);
void Ltout(RunState& st, int type);
// "lg%x\nly%x\nlt%d\nlc%d\n" from GROUPi, LAYERi, TYPEi, COLORi.
void IniZokusei(RunState& st);
