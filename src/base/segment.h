// Points and line segments of the drawing, in drawing units.
#pragma once

// A point of the drawing.
struct Point {
  double x, y;
};

// A line segment from its start point to its end point.
struct Segment {
  Point start, end;
};

// The same segment drawn the other way: from its end point to its start.
constexpr Segment reversed(const Segment& s) { return Segment{s.end, s.start}; }

// Points meet only where both coordinates are exactly equal as doubles:
// there is no tolerance, 0.0 equals -0.0, and a NaN equals nothing.
constexpr bool same_point(Point a, Point b) { return a.x == b.x && a.y == b.y; }

// The squared distance between two points, in double precision. Every
// build forbids fused multiply-add, so every build computes the same value
// and decides ties between distances alike. Infinite coordinates can give
// a NaN, which compares false with everything.
constexpr double squared_distance(Point a, Point b) {
  const double dx = a.x - b.x;
  const double dy = a.y - b.y;
  return dx * dx + dy * dy;
}
