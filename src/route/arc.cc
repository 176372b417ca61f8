#include "route/arc.h"

#include <cmath>

#include "route/degrees.h"

namespace {

bool finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The point at angle a. The axis turn of 0 (cos 1, sin 0) and the
// flatness of 1 leave the values exactly as they are, so a circular arc's
// ends are the centre plus r cos a and r sin a, rounded once each.
Point point_at(const Arc& arc, degrees::SinCos axis, double a) {
  const degrees::SinCos at = degrees::sin_cos(a);
  const double u = arc.radius * at.cos;
  const double v = (arc.flatness * arc.radius) * at.sin;
  return Point{arc.centre.x + (u * axis.cos - v * axis.sin),
               arc.centre.y + (u * axis.sin + v * axis.cos)};
}

}  // namespace

bool arc_ends(const Arc& arc, ArcEnds* ends) {
  const double numbers[] = {arc.centre.x,  arc.centre.y, arc.radius,    arc.start_angle,
                            arc.end_angle, arc.flatness, arc.axis_angle};
  for (double v : numbers)
    if (!std::isfinite(v)) return false;
  if (!(arc.radius > 0) || !(arc.flatness > 0)) return false;
  if (degrees::same_direction(arc.start_angle, arc.end_angle)) return false;
  // An axis of 0 degrees, as circular arcs have: its sine and cosine as
  // sin_cos gives them, without working them out.
  const degrees::SinCos axis =
      arc.axis_angle == 0 ? degrees::SinCos{0.0, 1.0} : degrees::sin_cos(arc.axis_angle);
  const ArcEnds e{point_at(arc, axis, arc.start_angle), point_at(arc, axis, arc.end_angle)};
  if (!finite(e.start) || !finite(e.end)) return false;
  *ends = e;
  return true;
}
