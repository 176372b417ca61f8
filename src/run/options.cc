#include "run/options.h"

#include "run/console.h"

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
// character), divided by 2, the remainder taking the number's sign: 1 for
// a positive odd number, -1 for a negative odd number, 0 otherwise. The
// sign and the last digit decide, so a number of any length has its own
// remainder, not that of a number wrapped to the range of an int.
int marker_mode(const char* s) {
  while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
  const bool negative = *s == '-';
  if (*s == '-' || *s == '+') ++s;
  int last = 0;
  while (*s >= '0' && *s <= '9') last = *s++ - '0';
  if (last % 2 == 0) return 0;
  return negative ? -1 : 1;
}

// The C library's tolower in the "C" locale: only A to Z change.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

}  // namespace

void opt(RunState& st, const char* arg) {
  const char lead_rest = arg[0] ? arg[1] : '\0';
  const char letter = lower(lead_rest);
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
      st.iMode = marker_mode(value);
      break;
    case Kind::test_level:
      st.isTest = 0;
      if (*value >= '1' && *value <= '6') st.isTest = *value - '0';
      break;
  }

  if (st.isTest > 2) {
    console::out("# --- command line option ---------------\n");
    console::out("# --- (/");
    console::out(what.echo == Echo::value ? value : named);
    console::out(")\n");
  }
}
