// The run sequence: the exchange with the host, from the options to the
// write-back.
#pragma once

// File names, all in the current directory.
constexpr const char* kExchangeFile = "JWC_TEMP.TXT";
constexpr const char* kWorkFile = "JWC_TEMP.$$$";

// The most lines an exchange file may have.
constexpr unsigned kLineLimit = 50000;

// Exit statuses.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitCopyFailed = -1;

// Runs the program once; returns the exit status.
int run_main(int argc, char** argv);

// Result of a counting copy: the pieces copied, or the exit status of a
// failure that has been reported on standard error.
struct CopyResult {
  bool ok;
  long count;
  int status;
};

// Copies `src` into `dst` piece by piece, counting the pieces; stops after
// kLineLimit + 1 of them.
CopyResult Tcopy(const char* src, const char* dst);
