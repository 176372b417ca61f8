// Every fixed text that the program prints on the console or writes for
// the host: the messages, the option echo, the trace lines, the comment
// lines and the refusal record. They are kept byte for byte as the program
// has always written them, misspellings, odd blanks and all, because hosts
// and users' scripts may read them.
//
// A "%" marks the place of a value; the code that fills it in gives the
// value's form, as the comment by each text says. None of the texts holds
// a "%" of its own. The records composed from values (segments,
// attributes, the trailer) are the exchange file's own format, kept in
// output/output.h.
#pragma once

#include <string_view>

namespace texts {

// --- Messages, on standard error ----------------------------------------

// A failure that ends the run; "%" is the file's name.
inline constexpr std::string_view kCannotOpen = "Cannot open file: % \n";
inline constexpr std::string_view kCannotRead = "Cannot read file: % \n";
inline constexpr std::string_view kCannotWrite = "Cannot write file: % \n";

// An option of an unknown letter: an empty line, then the text. The run
// goes on.
inline constexpr std::string_view kIllegalOption = "\n illegal Option.\n";

// --- The option echo, on the console at test levels 3 to 6 --------------

// Two lines after each option read: the heading, then the option's value
// (or, for some letters, the option without its "-" or "/") in place of
// the "%", always behind a "/".
inline constexpr std::string_view kOptionEchoHeading = "# --- command line option ---------------\n";
inline constexpr std::string_view kOptionEcho = "# --- (/%)\n";

// --- Trace lines, on the console at test level 2 ------------------------

// Once every option has been read: two empty lines, then the text.
inline constexpr std::string_view kTraceOptionsRead = "\n\n#### debug #### Cmd-Option read\n";
// After the counting copy; "%" is the work file's name.
inline constexpr std::string_view kTraceCopied = "#  copyed to % \n";
// For each "ci" record.
inline constexpr std::string_view kTraceCiRecord = "###--- CI_PRO()\n";
// For each segment the chain receives: an empty line and the marker mode
// as a number; the segments received so far, this one included, and the
// segment records written so far ("%d" each); the start point of the
// segment as read ("%.1f" each).
inline constexpr std::string_view kTraceSegmentMode = "\n#----- FORCED_LINE()  command /M(%)\n";
inline constexpr std::string_view kTraceSegmentCounts = "#  iLine_cnt(%)---Ren_cnt(%)-- \n";
inline constexpr std::string_view kTraceSegmentStart = "#     ILINEx1(%) ILINEy1(%) \n";
// For each segment after the first, once its ends are matched: how the
// ends meet as a number ("%d"), then the start x of the last segment and
// that of the incoming one, each as matching turned them ("%.1f").
inline constexpr std::string_view kTraceEndMatch = "# i(%) ln1(%) ln2(%)\n";
// Joined by route or touching only, once the chains are written: an empty
// line, then the chains, the bridging segments and all segment records
// written ("%d" each).
inline constexpr std::string_view kTraceRoute =
    "\n#----- ROUTE()  chains(%) bridges(%) records(%)\n";

// --- The end of the run -------------------------------------------------

// The same banner opens the two lines on the console at test level 3 and
// the two comment lines in the work file at test level 1. The line after
// it gives the number of lines read ("%d") and a step count that nothing
// advances, so it is always 0. Its two forms differ on purpose: the
// console form has one blank after the "#", the comment line in the work
// file four. They have always differed so, and a script may look for
// either, so neither is made like the other.
inline constexpr std::string_view kEndOfRunBanner =
    "# ------------------ main() Pattern1 end file closing ------------------ \n";
inline constexpr std::string_view kEndOfRunCountsOnConsole = "# jd_xmax= % stepcnt= 0 \n";
inline constexpr std::string_view kEndOfRunCountsInWorkFile = "#    jd_xmax= % stepcnt= 0 \n";

// --- The refusal record -------------------------------------------------

// Stands alone in the work file of an exchange file over the line limit:
// "he  ", the words "number of elements over" in code page 932, four
// blanks, and "MAX=" with the line limit ("%d").
inline constexpr std::string_view kRefusal =
    "he  \x97\x76\x91\x66\x90\x94\x83\x49\x81\x5b\x83\x6f\x81\x5b    MAX=%\n";

// A text with one value: the parts before and after its "%" (the whole
// text before, where it has none).
struct AroundValue {
  std::string_view before, after;
};
constexpr AroundValue around_value(std::string_view text) {
  const std::size_t hole = text.find('%');
  if (hole == std::string_view::npos) return {text, {}};
  return {text.substr(0, hole), text.substr(hole + 1)};
}

}  // namespace texts
