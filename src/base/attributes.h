// The layer and line attributes that the exchange file's attribute records
// set, and that the result writes ahead of the chain, before the records
// that are not part of it, and in its trailer.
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

// The attributes in effect at a record of the selection, as the host reads
// the file: each the value of the last record of its kind before it whose
// number could be read. Where none has come yet, it is the host's own,
// whatever the host draws with when it reads the file, which no record
// can name; its value then reads 0 for the layer group and the layer, 1
// for the line type and the line colour, those that a chain whose first
// segment stands there is written with.
struct AttributesInEffect {
  Attributes values{0, 0, 1, 1};
  bool layer_set = false;
  bool line_type_set = false;
  bool line_colour_set = false;
};
