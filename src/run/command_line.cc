#include "run/command_line.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "base/chars.h"
#include "base/console.h"
#include "base/texts.h"

namespace {

// What an option letter does, and what its echo shows.
enum class Kind { accepted, illegal, marker, test_level, route, touching_only, closed, tolerance };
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
    {Kind::tolerance, Echo::letter_and_value},  // f
    kAccepted,                          // g
    kAccepted,                          // h
    kIllegal,                           // i
    {Kind::touching_only, Echo::letter_and_value},  // j
    {Kind::closed, Echo::letter_and_value},         // k
    kIllegal,                           // l
    {Kind::marker, Echo::value},        // m
    kAccepted,                          // n
    kAccepted,                          // o
    kAccepted,                          // p
    kIllegal,                           // q
    {Kind::route, Echo::letter_and_value},          // r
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

// The tolerance of an option's value: a decimal number, the whole value,
// finite and above 0; anything else is no tolerance (false).
bool tolerance(const char* s, double* distance) {
  const char* end = s + std::strlen(s);
  double d = 0;
  const std::from_chars_result r = std::from_chars(s, end, d, std::chars_format::general);
  if (r.ec != std::errc() || r.ptr != end || !std::isfinite(d) || !(d > 0)) return false;
  *distance = d;
  return true;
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
      console::err(texts::kIllegalOption);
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
    case Kind::route:
      options.route = true;
      break;
    case Kind::touching_only:
      options.touching_only = true;
      break;
    case Kind::closed:
      options.closed = true;
      break;
    case Kind::tolerance:
      // A value that is no distance leaves the ends meeting exactly.
      options.tolerance = 0;
      if (!tolerance(value, &options.tolerance)) console::err(texts::kIllegalOption);
      break;
  }

  // The echo is written in parts rather than built as one line, so that
  // an argument of any length is echoed whole.
  if (options.echoes_options()) {
    constexpr texts::AroundValue echo = texts::around_value(texts::kOptionEcho);
    console::out(texts::kOptionEchoHeading);
    console::out(echo.before);
    console::out(what.echo == Echo::value ? value : named);
    console::out(echo.after);
  }
}
