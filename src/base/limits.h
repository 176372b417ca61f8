// The bounds of one run.
#pragma once

// The most lines an exchange file may have; a longer one is refused. What
// counts is the record pieces that reading cuts (platform/textfile.h), so
// a line longer than a piece counts once for each piece of it. Every table
// of the routing modes is sized by it: each segment record takes at least
// one line.
constexpr unsigned kLineLimit = 50000;
