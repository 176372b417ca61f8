// The help: "/?" (or "-?") on the command line asks for a short usage in
// place of a run. The usage names the version and the options, in
// Japanese where the console shows code page 932, in English otherwise.
// The help wins over every other option: asked for, it is all that the
// run does, before any option is read, so that no other option is echoed
// or reported and no file is touched.
#pragma once

// Whether a word of the command line, as typed, is "/?" or "-?".
bool asks_for_help(int argc, char** argv);

// Prints the usage on standard output.
void print_help();
