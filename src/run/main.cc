// segchain: joins the line segments of the host's selection into one chain.
#include "run/run.h"

int main(int argc, char** argv) { return run_main(argc, argv); }
