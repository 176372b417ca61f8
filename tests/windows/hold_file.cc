// Holds a file open as another program would (a virus scanner, a search
// indexer, a backup client): read access, sharing reading only, so that
// nobody else may write, rename, replace or delete the file meanwhile.
//
//   hold_file NAME MILLISECONDS
//
// Prints "held" on standard output once the file is open, keeps it open
// for the time given, then closes it and prints "released". Exit status 0,
// or 2 when the file cannot be opened.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: hold_file NAME MILLISECONDS\n");
    return 2;
  }
  HANDLE h = CreateFileA(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "hold_file: cannot open %s (error %lu)\n", argv[1], GetLastError());
    return 2;
  }
  std::printf("held\n");
  std::fflush(stdout);
  Sleep(DWORD(std::strtoul(argv[2], nullptr, 10)));
  CloseHandle(h);
  std::printf("released\n");
  return 0;
}
