#include "run/command_line.h"

#include "base/chars.h"
#include "base/console.h"

namespace {

// What an option letter does, and what its echo shows.
enum class Kind { accepted, illegal, marker, test_level };
enum class Echo { value, letter_and_value };

struct Letter {
  Kind kind;
  Echo echo;
};

constexpr Letter kAccepted{Kind::accepted, Echo::value};
constexpr Letter kAcceptedNamed{Kind::accepted, Echo::letter_and_value};
constexpr Letter kIllegal{Kind::illegal, Echo::letter_and_value};

// The letters a to z.
constexpr Letter kLetters[26] = {
    kAccepted,                          // a
    kAccepted,                          // b
    kAccepted,                          // c
    kAccepted,                          // d
    kAccepted,                          // e
    kIllegal,                           // f
    kAccepted,                          // g
    kAccepted,                          // h
    kIllegal,                           // i
    kIllegal,                           // j
    kIllegal,                           // k
    kIllegal,                           // l
    {Kind::marker, Echo::value},        // m
    kAccepted,                          // n
    kAccepted,                          // o
    kAccepted,                          // p
    kIllegal,                           // q
    kIllegal,                           // r
    kAcceptedNamed,                     // s
    {Kind::test_level, Echo::value},    // t
    kAcceptedNamed,                     // u
    kIllegal,                           // v
    kAccepted,                          // w
    kIllegal,                           // x
    kIllegal,                           // y
    kIllegal,                           // z
};

// The marker mode of an option's value: the value read as atoi reads a
// number (white space, a sign, the digits up to the first other
// character), divided by 2, the remainder taking the number's sign: odd
// and positive is on, odd and negative is negative, anything else off.
// The sign and the last digit decide, so a number of any length has its
// own remainder, not that of a number wrapped to the range of an int.
MarkerMode marker_mode(const char* s) {
  while (chars::is_space(*s)) ++s;
  const bool negative = *s == '-';
  if (*s == '-' || *s == '+') ++s;
  unsigned last = 0;
  for (unsigned d; (d = chars::digit_value(*s)) <= 9; ++s) last = d;
  if (last % 2 == 0) return MarkerMode::off;
  return negative ? MarkerMode::negative : MarkerMode::on;
}

}  // namespace

void read_option(Options& options, const char* arg) {
  const char lead_rest = arg[0] ? arg[1] : '\0';
  const char letter = chars::to_lower(lead_rest);
  const char* named = arg[0] ? arg + 1 : arg;  // letter and value
  const char* value = lead_rest ? arg + 2 : named;

  Letter what = kIllegal;
  if (letter >= 'a' && letter <= 'z') what = kLetters[letter - 'a'];

  switch (what.kind) {
    case Kind::accepted:
      break;
    case Kind::illegal:
      console::err("\n illegal Option.\n");
      break;
    case Kind::marker:
      options.marker_mode = marker_mode(value);
      break;
    case Kind::test_level:
      // Only the value's first character counts: a digit 1 to 6, or 0.
      options.test_level = 0;
      if (const unsigned digit = chars::digit_value(*value); digit >= 1 && digit <= 6)
        options.test_level = int(digit);
      break;
  }

  if (options.echoes_options()) {
    console::out("# --- command line option ---------------\n");
    console::out("# --- (/");
    console::out(what.echo == Echo::value ? value : named);
    console::out(")\n");
  }
}
