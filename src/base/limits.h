// The bounds of one run.
#pragma once

// The most lines an exchange file may have; a longer one is refused. Each
// piece of a line that is longer than one record counts as a line. Every
// table of the routing modes is sized by it: each segment record takes at
// least one line.
constexpr unsigned kLineLimit = 50000;
