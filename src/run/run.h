// The run: the exchange with the host, from the command line to the
// write-back.
#pragma once

#include "base/limits.h"

// File names, all in the current directory.
constexpr const char* kExchangeFile = "JWC_TEMP.TXT";
constexpr const char* kWorkFile = "JWC_TEMP.$$$";

// Exit statuses.
constexpr int kExitOk = 0;
// The exchange file is refused, cannot be read again, or a read or write
// failed.
constexpr int kExitFailed = 1;
// A copy between the exchange file and the work file could not be made:
// the counting copy could not open one of them, or the result could not
// be put in place of the exchange file.
constexpr int kExitCopyFailed = -1;

// Runs the program once; returns the exit status.
int run_main(int argc, char** argv);
