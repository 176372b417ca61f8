#include "run/run.h"

#include <cstring>

#include "chain/forced_line.h"
#include "output/writers.h"
#include "platform/args.h"
#include "platform/disk.h"
#include "platform/names.h"
#include "platform/textfile.h"
#include "records/dispatcher.h"
#include "run/console.h"
#include "run/options.h"
#include "run/run_state.h"

namespace {

// The streams of a run. They hold large buffers, so they live in static
// storage rather than on the stack; one run uses each at most once.
text::Reader g_copy_in;
text::Writer g_copy_out;
text::Reader g_in;
text::Writer g_out;

// The refusal record: "he  ", the words "number of elements over" in code
// page 932, four blanks and the limit.
constexpr char kRefusal[] =
    "he  \x97\x76\x91\x66\x90\x94\x83\x49\x81\x5b\x83\x6f\x81\x5b    MAX=";

void report(const char* what, const char* name) {
  console::Line l;
  l.text(what).text(name).text(" \n");
  console::err(l.buf);
}

void cannot_open(const char* name) { report("Cannot open file: ", name); }
void cannot_read(const char* name) { report("Cannot read file: ", name); }
void cannot_write(const char* name) { report("Cannot write file: ", name); }

void on_argument(const char* word, void* ctx) {
  if (word[0] == '-' || word[0] == '/') opt(*static_cast<RunState*>(ctx), word);
}

// Gives the exchange file its name in upper case, whatever case the host
// used, in one renaming: at no moment of the run, a killed one included,
// is the host's content under another name. A failing renaming is silent:
// the run goes on under the name the file has.
void rename_exchange_file() {
  char found[256];
  if (!names::find(kExchangeFile, found, sizeof found)) return;
  if (std::strcmp(found, kExchangeFile) == 0) return;
  disk::rename(found, kExchangeFile);
}

// Ends a run that failed after the work file was opened.
int fail_writing(RunState& st, int status) {
  text::close(*st.fpw, false);
  return status;
}

}  // namespace

CopyResult Tcopy(const char* src, const char* dst) {
  text::Reader& in = g_copy_in;
  text::Writer& out = g_copy_out;
  if (!text::open(in, src)) {
    cannot_open(src);
    return {false, 0, kExitCopyFailed};
  }
  if (!text::open(out, dst)) {
    cannot_open(dst);
    text::close(in);
    return {false, 0, kExitCopyFailed};
  }
  long count = 0;
  const bool read_failed =
      text::copy_counting(in, out, long(kLineLimit), &count) == text::Piece::error;
  const bool written = text::close(out, false);
  text::close(in);
  if (read_failed) {
    cannot_read(src);
    return {false, count, kExitFailed};
  }
  if (!written) {
    cannot_write(dst);
    return {false, count, kExitFailed};
  }
  return {true, count, kExitOk};
}

int run_main(int argc, char** argv) {
  RunState st;

  args::for_each(argc, argv, on_argument, &st);
  if (st.isTest == 2) console::out("\n\n#### debug #### Cmd-Option read\n");

  rename_exchange_file();
  // Where the renaming could not take place the exchange file may still
  // bear another case of its name; the host's file system finds it so.
  char exchange[256];
  if (!names::find(kExchangeFile, exchange, sizeof exchange))
    std::strcpy(exchange, kExchangeFile);

  const CopyResult copy = Tcopy(exchange, kWorkFile);
  if (!copy.ok) return copy.status;
  const long n = copy.count;
  if (st.isTest == 2) console::out("#  copyed to JWC_TEMP.$$$ \n");

  if (!text::open(g_out, kWorkFile)) {
    cannot_open(kWorkFile);
    return kExitFailed;
  }
  st.fpw = &g_out;

  if (n > long(kLineLimit)) {
    console::Line l;
    l.text(kRefusal).dec(int(kLineLimit)).text("\n");
    text::put(*st.fpw, l.buf, l.len);
    if (!text::close(*st.fpw, false)) cannot_write(kWorkFile);
    return kExitFailed;
  }

  if (!text::open(g_in, exchange)) {
    cannot_open(exchange);
    return fail_writing(st, kExitFailed);
  }
  st.fp = &g_in;

  const PassEnd end = JW_PATTERN_HD_L(st, kLineLimit);
  text::close(*st.fp);
  st.fp = nullptr;
  if (end == PassEnd::read_error) {
    cannot_read(exchange);
    return fail_writing(st, kExitFailed);
  }
  FORCED_LINE_finish(st);

  text::put(*st.fpw, "#\n", 2);
  if (st.isTest == 3) {
    console::out("# ------------------ main() Pattern1 end file closing ------------------ \n");
    console::Line l;
    l.text("# jd_xmax= ").dec(int(n)).text(" stepcnt= ").dec(st.stepcnt).text(" \n");
    console::out(l.buf, l.len);
  }
  if (st.isTest == 1) {
    text::put(*st.fpw, "# ------------------ main() Pattern1 end file closing ------------------ \n");
    console::Line l;
    l.text("#    jd_xmax= ").dec(int(n)).text(" stepcnt= ").dec(st.stepcnt).text(" \n");
    text::put(*st.fpw, l.buf, l.len);
  }
  IniZokusei(st);

  // At test level 0 the result must be on the disk before it replaces the
  // exchange file, so that the host finds either its own content or the
  // whole result, never a part.
  const bool written = text::close(*st.fpw, st.isTest == 0);
  st.fpw = nullptr;
  if (!written) {
    cannot_write(kWorkFile);
    return kExitFailed;
  }
  if (st.isTest == 0 && !disk::replace(kWorkFile, exchange)) {
    cannot_write(exchange);
    return kExitCopyFailed;
  }
  return kExitOk;
}
