// libFuzzer target: the whole program, run on a fuzzed exchange file with
// fuzzed arguments, in a scratch folder of its own.
//
// An input is read as:
//   byte 0      flags: bit 0, the host wrote the exchange file under the
//               lower-case name "jwc_temp.txt"; bit 1, a work file left by an
//               earlier run lies in the folder
//   byte 1      k: when not 0, the k-th file operation of the run fails
//   then        the arguments, separated by blanks, up to the first LF; in
//               an argument that holds a wildcard, each "/" and "\" (both
//               separate folders there) becomes "-", so that wildcards
//               match in the scratch folder only
//   the rest    the exchange file, byte for byte
//
// Besides what the sanitizers catch, each run is held to the promise that
// the drawing is never lost, clause by clause as tests/support/invariant.py
// states and checks it for the other hardening tests: the run without the
// fault is the reference of the run with it, and is itself checked against
// itself (which leaves the clauses that need no reference) and for the
// exchange file's upper-case name. The failure messages and their statuses
// come from the table that the Python side reads too,
// tests/support/failure_messages.txt. A run asked for the help ends with
// status 0, says nothing on standard error and leaves every file as the
// host laid it out.
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/disk.h"
#include "route/tour.h"
#include "run/help.h"
#include "run/run.h"

extern "C" void __sanitizer_set_report_fd(void* fd) __attribute__((weak));

namespace {

// Piece ends the route's moves are tried from in each run, in all.
constexpr long kFuzzRouteTries = 400;

std::string g_scratch;   // the run's folder
std::string g_errfile;   // standard error of the run, beside the folder
int g_home = -1;         // the folder the fuzzer was started in
int g_stderr = -1;       // the fuzzer's own standard error

using Files = std::map<std::string, std::string>;

[[noreturn]] void violated(const char* what) {
  dprintf(g_stderr, "invariant violated: %s\n", what);
  std::abort();
}

// A message of a failed run (LF line end), the statuses that may go with
// it, and whether the work file then holds the whole result.
struct FailureMessage {
  std::string text;
  std::vector<int> statuses;
  bool result_kept = false;
};
std::vector<FailureMessage> g_failures;

// Reads the table of failure messages; see the file for its form.
void read_failure_table(const char* path) {
  FILE* f = std::fopen(path, "r");
  if (f == nullptr) violated("cannot read the table of failure messages");
  char line[512];
  while (std::fgets(line, sizeof line, f) != nullptr) {
    if (line[0] == '#' || line[std::strspn(line, " \t\r\n")] == '\0') continue;
    const char* open = std::strchr(line, '"');
    const char* close = open != nullptr ? std::strchr(open + 1, '"') : nullptr;
    if (close == nullptr) violated("a line of the table of failure messages has no message");
    FailureMessage m;
    for (const char* p = line; p < open;) {
      char* end;
      const long status = std::strtol(p, &end, 10);
      if (end == p) break;
      m.statuses.push_back(int(status));
      p = end + (*end == ',' ? 1 : 0);
    }
    m.text.assign(open + 1, close);
    m.text += '\n';
    m.result_kept = std::strstr(close, "result kept") != nullptr;
    if (m.statuses.empty()) violated("a line of the table of failure messages has no status");
    g_failures.push_back(m);
  }
  std::fclose(f);
  if (g_failures.empty()) violated("the table of failure messages is empty");
}

const FailureMessage* failure_message(const std::string& text) {
  for (const FailureMessage& m : g_failures)
    if (m.text == text) return &m;
  return nullptr;
}

bool goes_with(const FailureMessage& m, int status) {
  for (int s : m.statuses)
    if (s == status) return true;
  return false;
}

// A status that some outcome has: 0, or one of a failure message.
bool known_status(int status) {
  if (status == 0) return true;
  for (const FailureMessage& m : g_failures)
    if (goes_with(m, status)) return true;
  return false;
}

void write_file(const char* name, const std::string& bytes) {
  int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) violated("cannot write the scratch folder");
  if (!bytes.empty() && ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
    violated("cannot write the scratch folder");
  ::close(fd);
}

std::string read_file(const char* name) {
  std::string out;
  int fd = ::open(name, O_RDONLY);
  if (fd < 0) return out;
  char buf[65536];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) out.append(buf, std::size_t(n));
  ::close(fd);
  return out;
}

// Every file in the current folder, by name.
Files folder_files() {
  Files files;
  if (DIR* d = ::opendir(".")) {
    while (dirent* e = ::readdir(d)) {
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      files[e->d_name] = read_file(e->d_name);
    }
    ::closedir(d);
  }
  return files;
}

void empty_folder() {
  if (DIR* d = ::opendir(".")) {
    std::vector<std::string> names;
    while (dirent* e = ::readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
        names.push_back(e->d_name);
    ::closedir(d);
    for (const std::string& n : names) ::unlink(n.c_str());
  }
}

struct Input {
  bool lower_name = false;
  bool stale_work_file = false;
  long fault = 0;
  std::vector<std::string> args;
  std::string exchange;
};

Input parse(const uint8_t* data, std::size_t size) {
  Input in;
  if (size >= 1) {
    in.lower_name = data[0] & 1;
    in.stale_work_file = data[0] & 2;
  }
  if (size >= 2) in.fault = data[1];
  std::size_t i = size >= 2 ? 2 : size;
  std::string word;
  for (; i < size && data[i] != '\n'; ++i) {
    if (data[i] == ' ') {
      if (!word.empty()) in.args.push_back(word);
      word.clear();
    } else if (data[i] != '\0' && in.args.size() < 16) {
      word += char(data[i]);
    }
  }
  if (!word.empty()) in.args.push_back(word);
  for (std::string& a : in.args)
    if (a.find_first_of("*?") != std::string::npos)
      for (char& c : a)
        if (c == '/' || c == '\\') c = '-';
  if (i < size) in.exchange.assign(reinterpret_cast<const char*>(data) + i + 1, size - i - 1);
  return in;
}

struct Outcome {
  int status = 0;  // as the host sees it, 0 to 255
  std::string err;
  Files files;
};

// The program's arguments for the input: its name, then the words.
struct Argv {
  std::vector<std::string> words;
  std::vector<char*> argv;
  explicit Argv(const Input& in) {
    words.push_back("segchain");
    words.insert(words.end(), in.args.begin(), in.args.end());
    for (std::string& w : words) argv.push_back(&w[0]);
    argv.push_back(nullptr);
  }
  int argc() const { return int(words.size()); }
};

// The files as the host lays them out for a run.
Files laid_out(const Input& in) {
  Files files;
  files[in.lower_name ? "jwc_temp.txt" : kExchangeFile] = in.exchange;
  if (in.stale_work_file) files[kWorkFile] = "stale\r\n";
  return files;
}

// Lays out the folder as the host leaves it, runs the program once, and
// collects what the host finds afterwards.
Outcome run_once(const Input& in, long fault) {
  empty_folder();
  for (const auto& f : laid_out(in)) write_file(f.first.c_str(), f.second);
  Argv args(in);

  std::fflush(stderr);
  int err = ::open(g_errfile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ::dup2(err, 2);
  ::close(err);
  disk::fault_arm(fault);
  Outcome out;
  out.status = run_main(args.argc(), args.argv.data()) & 0xFF;
  disk::fault_arm(0);
  std::fflush(stderr);
  ::dup2(g_stderr, 2);

  out.err = read_file(g_errfile.c_str());
  out.files = folder_files();
  return out;
}

bool same_name(const std::string& a, const char* b) { return ::strcasecmp(a.c_str(), b) == 0; }

// The exchange file as the host finds it: on the host's platform names are
// compared without regard to case, and the exact name comes first.
const std::string* exchange_of(const Files& files) {
  auto exact = files.find(kExchangeFile);
  if (exact != files.end()) return &exact->second;
  for (const auto& f : files)
    if (same_name(f.first, kExchangeFile)) return &f.second;
  return nullptr;
}

const std::string* work_of(const Files& files) {
  auto work = files.find(kWorkFile);
  return work != files.end() ? &work->second : nullptr;
}

// The files by upper-case name.
Files folded(const Files& files) {
  Files out;
  for (const auto& f : files) {
    std::string name = f.first;
    for (char& c : name)
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    out[name] = f.second;
  }
  return out;
}

// The whole result of a run, from its unfaulted reference outcome: the
// work file where that run left one (at a test level), else the exchange
// file.
const std::string* whole_result(const Outcome& reference) {
  const std::string* work = work_of(reference.files);
  return work != nullptr ? work : exchange_of(reference.files);
}

// The promise, held against `reference`, the same run without a fault.
void check(const Outcome& out, const std::string& host, const Outcome& reference) {
  const std::string* result = whole_result(reference);
  const std::string* exchange = exchange_of(out.files);
  if (!known_status(out.status)) violated("ended with a status that no outcome has");
  if (exchange == nullptr) violated("the exchange file is missing");
  if (*exchange != host && (result == nullptr || *exchange != *result))
    violated("the exchange file holds neither the host's content nor the whole result");
  for (const auto& f : out.files)
    if (!same_name(f.first, kExchangeFile) && !same_name(f.first, kWorkFile))
      violated("a stray file is left");

  // Names compared as the host's platform compares them: where the run
  // could not give the exchange file its upper-case name, it may work on
  // it (and put the result in place) under the name the host gave it.
  const bool same = out.status == reference.status &&
                    folded(out.files) == folded(reference.files) && out.err == reference.err;
  if (out.status == kExitOk) {
    if (!same) violated("exited 0 without the reference outcome");
    return;
  }
  if (*exchange != host) violated("failed, yet the exchange file no longer holds the host's content");
  if (same) return;  // the reference run fails too (the line limit)

  // A failed run: the message comes after whatever the options printed.
  const std::string prefix = reference.status == kExitOk ? reference.err : std::string();
  const std::string message =
      out.err.compare(0, prefix.size(), prefix) == 0 ? out.err.substr(prefix.size()) : out.err;
  if (out.err.empty()) violated("failed and said nothing on standard error");
  const FailureMessage* m = failure_message(message);
  if (m == nullptr) violated("failed with an unexpected message");
  if (!goes_with(*m, out.status)) violated("failed with a status that does not go with its message");
  const std::string* work = work_of(out.files);
  if (m->result_kept && (work == nullptr || result == nullptr || *work != *result))
    violated("the replacement failed, but the work file does not hold the result");
}

std::string g_top;  // the folder that holds the run's folder

void remove_scratch() {
  if (::chdir(g_scratch.c_str()) == 0) empty_folder();
  if (g_home >= 0 && ::fchdir(g_home) != 0) return;
  ::rmdir(g_scratch.c_str());
  ::unlink(g_errfile.c_str());
  ::rmdir(g_top.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // In memory where the machine has it: every run at test level 0 puts its
  // result on stable storage, which a disk would make slow.
  char shm[] = "/dev/shm/segchain-fuzz-XXXXXX";
  char tmp[] = "/tmp/segchain-fuzz-XXXXXX";
  char* tmpl = ::mkdtemp(shm) != nullptr ? shm : ::mkdtemp(tmp);
  if (tmpl == nullptr) std::abort();
  g_top = tmpl;
  g_scratch = std::string(tmpl) + "/run";
  g_errfile = std::string(tmpl) + "/stderr";
  ::mkdir(g_scratch.c_str(), 0755);
  g_home = ::open(".", O_RDONLY | O_DIRECTORY);
  g_stderr = ::dup(2);
  read_failure_table(SEGCHAIN_FAILURE_TABLE);
  std::atexit(remove_scratch);
  // The route of a small selection tries its moves from some hundred
  // thousand piece ends by design (tens of milliseconds); here from a few
  // hundred, which still reach the double bridges and their rounds, so
  // that a minute runs about as many inputs in the route modes as in the
  // others.
  TourEffort effort;
  effort.tries = kFuzzRouteTries;
  set_run_tour_effort(effort);
  // Sanitizer reports go to the fuzzer's own standard error, not to the
  // file that takes the program's.
  if (__sanitizer_set_report_fd) __sanitizer_set_report_fd(reinterpret_cast<void*>(intptr_t(g_stderr)));
  // Trace lines are not checked here; keep them off the fuzzer's log.
  int null = ::open("/dev/null", O_WRONLY);
  ::dup2(null, 1);
  ::close(null);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Input in = parse(data, size);
  if (::chdir(g_scratch.c_str()) != 0) std::abort();

  Argv args(in);
  if (asks_for_help(args.argc(), args.argv.data())) {
    const Outcome help = run_once(in, in.fault);
    if (help.status != kExitOk) violated("the help did not end with status 0");
    if (!help.err.empty()) violated("the help wrote on standard error");
    if (help.files != laid_out(in)) violated("the help touched a file");
    empty_folder();
    if (::fchdir(g_home) != 0) std::abort();
    return 0;
  }

  const Outcome plain = run_once(in, 0);
  check(plain, in.exchange, plain);
  if (plain.files.count(kExchangeFile) == 0)
    violated("the run without a fault leaves no file named JWC_TEMP.TXT");
  if (in.fault != 0) check(run_once(in, in.fault), in.exchange, plain);

  empty_folder();
  if (::fchdir(g_home) != 0) std::abort();
  return 0;
}
