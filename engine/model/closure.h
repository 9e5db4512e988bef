// Whether the face planes of a polyhedral crystal enclose a volume: a set of
// half-spaces bounds a solid only when no direction leads out of every face's
// reach, and its corners must not all lie in one plane.
#pragma once

#include <optional>
#include <span>

#include "include/state.h"
#include "model/plane_math.h"

namespace kolvex {

// A direction (unit vector) along which every point of the crystal can move
// without leaving it, for planes oriented positive inside; none when the
// planes close the crystal on every side.
std::optional<Vec3> open_direction(std::span<const Plane> planes);

// True when the corners span a volume: not all of them within `tolerance`
// (micrometres) of one plane.
bool corners_span_volume(std::span<const Vec3> corners, double tolerance);

}  // namespace kolvex
