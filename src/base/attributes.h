// The layer and line attributes that the exchange file's attribute records
// set, and that the result writes ahead of the chain and in its trailer.
#pragma once

struct Attributes {
  int layer_group;  // "lg", hexadecimal in the records
  int layer;        // "ly", hexadecimal
  int line_type;    // "lt", decimal
  int line_colour;  // "lc", decimal
};
