#include "run/run.h"

#include <cstring>
#include <string_view>

#include "base/console.h"
#include "base/options.h"
#include "base/texts.h"
#include "chain/file_order_chain.h"
#include "chain/route_chain.h"
#include "output/output.h"
#include "platform/args.h"
#include "platform/disk.h"
#include "platform/names.h"
#include "platform/textfile.h"
#include "records/record_reader.h"
#include "route/arena.h"
#include "route/point_groups.h"
#include "run/command_line.h"
#include "run/help.h"

namespace {

// Failures are reported on standard error with the file's name. The
// exchange file is named JWC_TEMP.TXT there whatever the case of the name
// it has, as the host and the users know it.
void report(std::string_view message, const char* name) {
  console::err(console::Line(message).text(name).done());
}

void cannot_open(const char* name) { report(texts::kCannotOpen, name); }
void cannot_read(const char* name) { report(texts::kCannotRead, name); }
void cannot_write(const char* name) { report(texts::kCannotWrite, name); }

// Every argument that begins with "-" or "/" is an option; the others
// are ignored. All are read before any file is touched.
Options read_arguments(int argc, char** argv) {
  Options options;
  args::for_each(argc, argv, [](const char* word, void* ctx) {
    if (word[0] == '-' || word[0] == '/') read_option(*static_cast<Options*>(ctx), word);
  }, &options);
  if (options.traces()) console::out(texts::kTraceOptionsRead);
  return options;
}

// Finds the exchange file whatever the case of its name, as the host's
// file system does, and gives it its name in upper case. disk::rename does
// that in one renaming, so that at no moment, in a killed run too, is the
// host's content under another name; only a file system that keeps case
// but reports a change of case done without making it takes two. Where
// the renaming cannot take place (the file held past the waits, another
// entry bearing the name in another case) the run goes on under the name
// that the file has. Writes the name to use into `name`.
void name_exchange_file(char (&name)[names::kNameMax]) {
  std::strcpy(name, kExchangeFile);
  char found[names::kNameMax];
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
// line limit. The copy reads through `in` and writes through `out`, the
// reader and the work file that the pass uses next.
Count counting_copy(const char* exchange, text::Reader& in, Output& out) {
  if (!text::open(in, exchange)) {
    cannot_open(kExchangeFile);
    return {kExitCopyFailed, 0, false};
  }
  if (!out.create(kWorkFile)) {
    cannot_open(kWorkFile);
    text::close(in);
    return {kExitCopyFailed, 0, false};
  }
  const text::CopyCount copy = out.copy(in, long(kLineLimit));
  const bool written = out.close(false);
  text::close(in);
  if (copy.read_failed) {
    cannot_read(kExchangeFile);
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
    console::out(texts::kEndOfRunBanner);
    console::out(console::Line(texts::kEndOfRunCountsOnConsole).dec(int(lines)).done());
  }
  if (options.writes_comment_lines()) {
    out.put(texts::kEndOfRunBanner);
    out.put(console::Line(texts::kEndOfRunCountsInWorkFile).dec(int(lines)).done());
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
    cannot_write(kExchangeFile);
    return kExitCopyFailed;
  }
  return kExitOk;
}

// The records of the exchange file read and dispatched, the segments
// joined by `chain` and written with it. Joined by route, the chain is
// known only once every segment has been read: the file is read a second
// time to write the result. Gives the exit status of a failure that has been
// reported (the work file is closed then), or kExitOk.
int join(Chain& chain, text::Reader& file, Output& out, const Options& options,
         const char* exchange, Attributes* initial) {
  RecordReader reader(file, chain, out, options);
  if (!reader.open(exchange)) {
    cannot_open(kExchangeFile);
    out.close(false);
    return kExitFailed;
  }
  bool read = reader.read_all();
  reader.close();
  if (read && !reader.reads_twice()) {
    chain.finish();
  } else if (read) {
    // A second reading that cannot even open the file fails as a read.
    read = reader.open(exchange) && reader.write_all();
    reader.close();
  }
  if (!read) {
    cannot_read(kExchangeFile);
    out.close(false);
    return kExitFailed;
  }
  *initial = reader.initial_attributes();
  return kExitOk;
}

// Joins the segments as the options ask: by route, in the order of the
// file with a tolerance (both with the routing memory), or in the order of
// the file as they are.
int join(text::Reader& file, Output& out, const Options& options, const char* exchange,
         Attributes* initial) {
  const ArenaScope routing_memory(routing_arena());
  if (options.joining() != Joining::file_order) {
    RouteChain chain(out, options, routing_arena(), run_tour_effort());
    return join(chain, file, out, options, exchange, initial);
  }
  if (options.tolerance > 0) {
    PointGroups points(routing_arena(), 2 * int(kLineLimit), options.tolerance);
    FileOrderChain chain(out, options, &points);
    return join(chain, file, out, options, exchange, initial);
  }
  FileOrderChain chain(out, options);
  return join(chain, file, out, options, exchange, initial);
}

}  // namespace

int run_main(int argc, char** argv) {
  if (asks_for_help(argc, argv)) {
    print_help();
    return kExitOk;
  }
  const Options options = read_arguments(argc, argv);

  char exchange[names::kNameMax];
  name_exchange_file(exchange);

  // One buffer for the exchange file and one for the work file serve the
  // counting copy and the pass.
  text::Reader exchange_file;
  Output out;
  const Count count = counting_copy(exchange, exchange_file, out);
  if (count.status != kExitOk) return count.status;
  if (options.traces()) console::out(console::Line(texts::kTraceCopied).text(kWorkFile).done());

  if (!out.open(kWorkFile)) {
    cannot_open(kWorkFile);
    return kExitFailed;
  }
  if (count.over_limit) return refuse(out);

  Attributes initial;
  const int joined = join(exchange_file, out, options, exchange, &initial);
  if (joined != kExitOk) return joined;

  end_records(out, options, count.pieces, initial);
  return write_back(out, options, exchange);
}
