#include "run/run.h"

#include <cstring>

#include "base/console.h"
#include "base/options.h"
#include "chain/chain.h"
#include "output/output.h"
#include "platform/args.h"
#include "platform/disk.h"
#include "platform/names.h"
#include "platform/textfile.h"
#include "records/record_reader.h"
#include "run/command_line.h"
#include "run/help.h"

namespace {

// Room for a file name of the current directory.
constexpr std::size_t kNameMax = 256;

// Failures are reported as "<what> <name> \n" on standard error.
void report(const char* what, const char* name) {
  console::Line l;
  l.text(what).text(name).text(" \n");
  console::err(l.buf);
}

void cannot_open(const char* name) { report("Cannot open file: ", name); }
void cannot_read(const char* name) { report("Cannot read file: ", name); }
void cannot_write(const char* name) { report("Cannot write file: ", name); }

// Every argument that begins with "-" or "/" is an option; the others
// are ignored. All are read before any file is touched.
Options read_arguments(int argc, char** argv) {
  Options options;
  args::for_each(argc, argv, [](const char* word, void* ctx) {
    if (word[0] == '-' || word[0] == '/') read_option(*static_cast<Options*>(ctx), word);
  }, &options);
  if (options.traces()) console::out("\n\n#### debug #### Cmd-Option read\n");
  return options;
}

// Finds the exchange file whatever the case of its name, as the host's
// file system does, and gives it its name in upper case in one renaming:
// at no moment, in a killed run too, is the host's content under another
// name. Where the renaming cannot take place the run goes on under the
// name that the file has. Writes the name to use into `name`.
void name_exchange_file(char (&name)[kNameMax]) {
  std::strcpy(name, kExchangeFile);
  char found[kNameMax];
  if (!names::find(kExchangeFile, found, sizeof found)) return;
  if (std::strcmp(found, kExchangeFile) == 0) return;
  if (!disk::rename(found, kExchangeFile)) std::strcpy(name, found);
}

// What the counting copy found: the pieces of the exchange file, or the
// exit status of a failure that has been reported.
struct Count {
  int status;
  long pieces;
  bool over_limit;
};

// Copies the exchange file into the work file, counting its lines: the
// copy proves that both can be opened, and the count is held against the
// line limit.
Count counting_copy(const char* exchange) {
  // The copy's buffers live in static storage: on the stack they would
  // lie below those of the pass and add to the run's peak memory.
  static text::Reader in;
  static text::Writer out;
  if (!text::open(in, exchange)) {
    cannot_open(exchange);
    return {kExitCopyFailed, 0, false};
  }
  if (!text::open(out, kWorkFile)) {
    cannot_open(kWorkFile);
    text::close(in);
    return {kExitCopyFailed, 0, false};
  }
  const text::CopyCount copy = text::copy_counting(in, out, long(kLineLimit));
  const bool written = text::close(out, false);
  text::close(in);
  if (copy.read_failed) {
    cannot_read(exchange);
    return {kExitFailed, copy.pieces, copy.over_limit};
  }
  if (!written) {
    cannot_write(kWorkFile);
    return {kExitFailed, copy.pieces, copy.over_limit};
  }
  return {kExitOk, copy.pieces, copy.over_limit};
}

// An exchange file over the line limit: the work file holds the refusal
// record alone, and the exchange file keeps the host's content.
int refuse(Output& out) {
  out.refusal(kLineLimit);
  if (!out.close(false)) cannot_write(kWorkFile);
  return kExitFailed;
}

// The lines after the chain: the closing record, the comment lines or the
// console lines of the test level, and the trailer.
void end_records(Output& out, const Options& options, long lines, const Attributes& initial) {
  out.closing_record();
  if (options.prints_end_of_run()) {
    console::out("# ------------------ main() Pattern1 end file closing ------------------ \n");
    console::Line l;
    l.text("# jd_xmax= ").dec(int(lines)).text(" stepcnt= 0 \n");
    console::out(l.buf, l.len);
  }
  if (options.writes_comment_lines()) {
    out.put("# ------------------ main() Pattern1 end file closing ------------------ \n");
    console::Line l;
    l.text("#    jd_xmax= ").dec(int(lines)).text(" stepcnt= 0 \n");
    out.put(std::string_view(l.buf, l.len));
  }
  out.trailer(initial);
}

// Closes the work file and, at test level 0, puts it in place of the
// exchange file. The result is on the disk before it replaces the
// exchange file, so that the host finds either its own content or the
// whole result, never a part.
int write_back(Output& out, const Options& options, const char* exchange) {
  if (!out.close(options.writes_back())) {
    cannot_write(kWorkFile);
    return kExitFailed;
  }
  if (options.writes_back() && !disk::replace(kWorkFile, exchange)) {
    cannot_write(exchange);
    return kExitCopyFailed;
  }
  return kExitOk;
}

}  // namespace

int run_main(int argc, char** argv) {
  if (asks_for_help(argc, argv)) {
    print_help();
    return kExitOk;
  }
  const Options options = read_arguments(argc, argv);

  char exchange[kNameMax];
  name_exchange_file(exchange);

  const Count count = counting_copy(exchange);
  if (count.status != kExitOk) return count.status;
  if (options.traces()) console::out("#  copyed to JWC_TEMP.$$$ \n");

  Output out;
  if (!out.open(kWorkFile)) {
    cannot_open(kWorkFile);
    return kExitFailed;
  }
  if (count.over_limit) return refuse(out);

  // The pass: every record read and dispatched, the segments chained.
  Chain chain(out, options);
  RecordReader reader(chain, out, options);
  if (!reader.open(exchange)) {
    cannot_open(exchange);
    out.close(false);
    return kExitFailed;
  }
  const bool read = reader.read_all();
  reader.close();
  if (!read) {
    cannot_read(exchange);
    out.close(false);
    return kExitFailed;
  }
  chain.finish();

  end_records(out, options, count.pieces, reader.initial_attributes());
  return write_back(out, options, exchange);
}
