// Arcs of circles and ellipses, as the host writes them in a "ci" record:
// "ci x y r a1 a2 f t", the centre, the radius, the start and end angle in
// degrees, the flatness and the angle of the axis in degrees. A circle is
// "ci x y r"; a record of five or six numbers has f = 1 and t = 0 for those
// missing. The arc runs counter-clockwise from a1 to a2; its point at the
// angle a is the centre plus (r cos a, f r sin a) turned by t.
#pragma once

#include "base/segment.h"

struct Arc {
  Point centre;
  double radius;
  double start_angle, end_angle;
  double flatness = 1;
  double axis_angle = 0;
};

// The ends of an arc: its points at the start and end angle, computed with
// the program's own sine and cosine (route/degrees.h), so that every build
// gets the same bits; at multiples of 90 degrees they are exact.
struct ArcEnds {
  Point start, end;
};

// Whether the numbers make an arc with two ends: all finite, a radius and a
// flatness above 0, end angles that are not a whole number of turns apart
// (that is a full circle or ellipse), and ends whose coordinates are finite
// (a huge radius can overflow them). Where it does, stores the ends.
bool arc_ends(const Arc& arc, ArcEnds* ends);
