// The command line: options introduced by "-" or "/", one letter in either
// case, the value joined to the letter ("/t3", "-m1"). The letter t sets
// the test level and m the marker mode; r joins the segments by route, j
// into chains of touching segments only, k closes each chain, and f sets
// the distance within which ends meet ("/f0.001"; a value that is no
// distance above 0 is reported as an illegal option and leaves none).
// Thirteen more letters are accepted and change nothing; every other
// letter or character is reported as an illegal option, and the run goes
// on.
#pragma once

#include "base/options.h"

// Reads one option argument, its lead character "-" or "/" included.
void read_option(Options& options, const char* arg);
