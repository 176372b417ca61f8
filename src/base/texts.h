// Every fixed text that the program prints on the console or writes for
// the host: the messages, the option echo, the trace lines, the comment
// lines, the refusal record and the usage. All but the usage are kept
// byte for byte as the program has always written them, misspellings, odd
// blanks and all, because hosts and users' scripts may read them.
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

// --- The help, on standard output for "/?" or "-?" ----------------------

// The usage, "%" being the version (as "1.0.0"): in English, and in
// Japanese for a console of code page 932, in that code page's bytes, each
// line shown above them. Every line fits a console of 80 columns, a
// Japanese character taking two.
inline constexpr std::string_view kUsageEnglish =
    "segchain % - joins the selected line segments into one chain\n"
    "Usage: segchain [option ...]\n"
    "The host runs it in the folder of JWC_TEMP.TXT, which it rewrites.\n"
    "\n"
    "  /r           route mode: order from the drawing, fewest bridges\n"
    "  /k           a closed chain: it ends where it began\n"
    "  /j           several chains of touching segments, no bridges\n"
    "  /f<distance> ends no further apart than that meet (/f0.001)\n"
    "  /m1          the chain as one polyline block\n"
    "  /t1 ... /t6  test level: the drawing is not changed\n"
    "  /?           this help alone: nothing else is done and no file\n"
    "               is touched, whatever options stand beside it\n"
    "\n"
    "An option is / or -, a letter, and its value joined to it (/m1).\n";
inline constexpr std::string_view kUsageJapanese =
    // segchain % - 選択した線分を一続きの線につなぎます
    "segchain % - \x91\x49\x91\xf0\x82\xb5\x82\xbd\x90\xfc\x95\xaa\x82\xf0\x88\xea\x91\xb1"
    "\x82\xab\x82\xcc\x90\xfc\x82\xc9\x82\xc2\x82\xc8\x82\xac\x82\xdc\x82\xb7\n"
    // 使い方: segchain [オプション ...]
    "\x8e\x67\x82\xa2\x95\xfb: segchain [\x83\x49\x83\x76\x83\x56\x83\x87\x83\x93 ...]\n"
    // ホストが JWC_TEMP.TXT のフォルダーで実行し、結果で書き換えます。
    "\x83\x7a\x83\x58\x83\x67\x82\xaa JWC_TEMP.TXT \x82\xcc\x83\x74\x83\x48\x83\x8b\x83\x5f"
    "\x81\x5b\x82\xc5\x8e\xc0\x8d\x73\x82\xb5\x81\x41\x8c\x8b\x89\xca\x82\xc5\x8f\x91"
    "\x82\xab\x8a\xb7\x82\xa6\x82\xdc\x82\xb7\x81\x42\n"
    //
    "\n"
    //   /r           経路モード: 順序を図形から決め、つなぎ線分を最少にします
    "  /r           \x8c\x6f\x98\x48\x83\x82\x81\x5b\x83\x68: \x8f\x87\x8f\x98\x82\xf0"
    "\x90\x7d\x8c\x60\x82\xa9\x82\xe7\x8c\x88\x82\xdf\x81\x41\x82\xc2\x82\xc8\x82\xac"
    "\x90\xfc\x95\xaa\x82\xf0\x8d\xc5\x8f\xad\x82\xc9\x82\xb5\x82\xdc\x82\xb7\n"
    //   /k           閉じた線にします (終点が始点に戻ります)
    "  /k           \x95\xc2\x82\xb6\x82\xbd\x90\xfc\x82\xc9\x82\xb5\x82\xdc\x82\xb7 ("
    "\x8f\x49\x93\x5f\x82\xaa\x8e\x6e\x93\x5f\x82\xc9\x96\xdf\x82\xe8\x82\xdc\x82\xb7)\n"
    //   /j           つながる線分ごとに一本の線にまとめ、つなぎ線分は加えません
    "  /j           \x82\xc2\x82\xc8\x82\xaa\x82\xe9\x90\xfc\x95\xaa\x82\xb2\x82\xc6"
    "\x82\xc9\x88\xea\x96\x7b\x82\xcc\x90\xfc\x82\xc9\x82\xdc\x82\xc6\x82\xdf\x81\x41"
    "\x82\xc2\x82\xc8\x82\xac\x90\xfc\x95\xaa\x82\xcd\x89\xc1\x82\xa6\x82\xdc\x82\xb9"
    "\x82\xf1\n"
    //   /f<距離>     この距離以内の端点は接しているとみなします (/f0.001)
    "  /f<\x8b\x97\x97\xa3>     \x82\xb1\x82\xcc\x8b\x97\x97\xa3\x88\xc8\x93\xe0\x82\xcc"
    "\x92\x5b\x93\x5f\x82\xcd\x90\xda\x82\xb5\x82\xc4\x82\xa2\x82\xe9\x82\xc6\x82\xdd"
    "\x82\xc8\x82\xb5\x82\xdc\x82\xb7 (/f0.001)\n"
    //   /m1          一つのポリラインとして返します
    "  /m1          \x88\xea\x82\xc2\x82\xcc\x83\x7c\x83\x8a\x83\x89\x83\x43\x83\x93"
    "\x82\xc6\x82\xb5\x82\xc4\x95\xd4\x82\xb5\x82\xdc\x82\xb7\n"
    //   /t1 ～ /t6   テストレベル: 図面は変わりません
    "  /t1 \x81\x60 /t6   \x83\x65\x83\x58\x83\x67\x83\x8c\x83\x78\x83\x8b: \x90\x7d"
    "\x96\xca\x82\xcd\x95\xcf\x82\xed\x82\xe8\x82\xdc\x82\xb9\x82\xf1\n"
    //   /?           このヘルプだけを表示します。ほかのオプションがあっても、
    "  /?           \x82\xb1\x82\xcc\x83\x77\x83\x8b\x83\x76\x82\xbe\x82\xaf\x82\xf0"
    "\x95\x5c\x8e\xa6\x82\xb5\x82\xdc\x82\xb7\x81\x42\x82\xd9\x82\xa9\x82\xcc\x83\x49"
    "\x83\x76\x83\x56\x83\x87\x83\x93\x82\xaa\x82\xa0\x82\xc1\x82\xc4\x82\xe0\x81\x41\n"
    //                ほかには何もせず、ファイルにも触れません
    "               \x82\xd9\x82\xa9\x82\xc9\x82\xcd\x89\xbd\x82\xe0\x82\xb9\x82\xb8"
    "\x81\x41\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xc9\x82\xe0\x90\x47\x82\xea\x82\xdc"
    "\x82\xb9\x82\xf1\n"
    //
    "\n"
    // オプションは / か - で始め、値は文字のすぐ後に続けます (/m1)。
    "\x83\x49\x83\x76\x83\x56\x83\x87\x83\x93\x82\xcd / \x82\xa9 - \x82\xc5\x8e\x6e\x82\xdf"
    "\x81\x41\x92\x6c\x82\xcd\x95\xb6\x8e\x9a\x82\xcc\x82\xb7\x82\xae\x8c\xe3\x82\xc9"
    "\x91\xb1\x82\xaf\x82\xdc\x82\xb7 (/m1)\x81\x42\n";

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
