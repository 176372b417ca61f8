// The layer and line attributes that the exchange file's attribute records
// set, and that the result writes ahead of the chain and in its trailer.
#pragma once

struct Attributes {
  int layer_group;  // "lg", hexadecimal in the records
  int layer;        // "ly", hexadecimal
  int line_type;    // "lt", decimal
  int line_colour;  // "lc", decimal
};

// The value that the trailer gives an attribute which the selection never
// set: its lines read "lg14", "ly14" (hexadecimal), "lt20" and "lc20".
// Hosts have always been given these lines for such a selection, so the
// value stays 20.
constexpr int kNeverSet = 20;
