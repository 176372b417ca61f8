"""What segchain's Python tests, tools and benchmarks share.

Run every program from the repository's top folder as a module
(python3 -m tests.e2e.run_cases ..., python3 -m tools.host ...), so that
this package is found without any change to the import path.

  names      the file names and the messages and statuses of a failed run
             (read from failure_messages.txt, which the fuzz target reads
             too)
  options    the command line as segchain reads it: the test level, the
             marker mode, how the segments are joined, the tolerance
  scratch    writing files into an empty folder, running a command there,
             collecting what it leaves
  records    reading exchange files the way segchain reads them: the fate
             of each record, the attributes current at it, whether it
             stands in a polyline block, and what the chain receives
  alignment  which written segment record is which input segment or a
             bridging segment
  arcs       arc records ("ci x y r a1 a2 f t"): their ends worked out in
             Python, the tolerance within which an end meets an arc's, the
             records of a result that make up its chains
  route      what a chain joined by route must be: the segments it keeps,
             the point each end joins, the fewest trails and bridges; with
             arcs, which are pieces of the route, and a result checked
  invariant  the promise that the drawing is never lost, checked
  generate   exchange files made from a seed, with settings for each use
  dxf        reading ASCII DXF drawings: entities, blocks inserted, layers,
             colours and line types resolved
  drawings   real drawings (Debian's librecad-data) as exchange files: one
             drawing, shuffled, a fixed selection, a file assembled from
             many; python3 -m tests.support.drawings --help
  ci         skipping a part that cannot run here, or failing under CI
  commands   running the repository's tools and scripts from its top
             folder, and a small program that takes segchain's place
  cases      the end-to-end cases' files, read
  command_files
             the command files of the host's external-command menu: their
             table (read by tools/command_files.py), whether a command line
             is one for everyday use, the command lines a text shows
"""
