// Bounding planes of a polyhedral crystal from its model cards: faces by Miller
// indices and central distance, faces by three points, and the convex hull of
// the corners. Coordinates in micrometres, Busing & Levy (1967) phi-axis frame.
#include <array>
#include <cmath>
#include <string>

#include "fixed_format.h"
#include "model/card_values.h"
#include "model/crystal_model.h"
#include "model/plane_math.h"
#include "services/messages.h"

namespace kolvex {

namespace {

// Three points whose normal is shorter than this (square micrometres) coincide
// or lie on one straight line: they span no plane.
constexpr double kNoPlane = 1.0e-5;
// A corner more than this below a candidate hull plane (normalised coefficients)
// shows that the plane cuts through the crystal.
constexpr double kHullTolerance = 0.001;
// Two hull planes are one face when their normals differ by less than this angle
// (radians) and the corners of the one lie within this distance (micrometres)
// of the other. Measured corners are rarely exactly coplanar; the first plane
// found through a face's corners stands for the face.
constexpr double kSameFaceAngle = 1.0e-3;
constexpr double kSameFaceDistance = 0.1;
// A shifted HKL plane whose constant exceeds this is scaled to a constant of 1.
constexpr double kScaleToUnitConstant = 0.01;

// Card text i (0-based); a card that was never stored reads as empty.
std::string card_text(const Engine& e, int i) {
    const auto& store = e.faces.FACE_STORE;
    return i < static_cast<int>(store.size()) ? store[i] : std::string();
}

// Reads the card's values; false after a fatal error naming the card.
bool read_card(Engine& e, int i, std::span<const CardValue> kinds, std::span<double> out,
               std::string_view end_layout, std::string_view format_layout) {
    switch (read_card_values(card_text(e, i), kinds, out)) {
        case CardRead::Ok: return true;
        case CardRead::TooFew: ERROR(e, rec::format1(end_layout, {static_cast<long long>(i + 1)})); return false;
        case CardRead::Malformed: ERROR(e, rec::format1(format_layout, {static_cast<long long>(i + 1)})); return false;
    }
    return false;
}

bool read_face_card(Engine& e, int i, std::span<const CardValue> kinds, std::span<double> out) {
    return read_card(e, i, kinds, out, "('UNEXPECTED END OF DATA ON FACE CARD NO. ',I2)",
                     "('FORMAT ERROR ON FACE CARD NO. ',I2)");
}

bool read_corner_card(Engine& e, int i, Vec3& corner) {
    static constexpr std::array<CardValue, 3> kinds{CardValue::Real, CardValue::Real, CardValue::Real};
    return read_card(e, i, kinds, corner, "('UNEXPECTED END OF DATA ON CORNER CARD NO. ',I2)",
                     "('FORMAT ERROR ON CORNER CARD NO. ',I2)");
}

Plane& plane_row(Engine& e, int j) { return e.model.B[j]; }

// Lower and upper y of a crystal plate of thickness t resting on its anvil:
// anvil 1 face at y = 0, anvil 2 face at y = T.
std::array<double, 2> plate_y_limits(const Engine& e) {
    const double t = e.dac.DAC_CRYSTAL_THICKNESS;
    if (e.dac.DAC_CRYSTAL_ANVIL == 2) return {e.dac.GASKET_THICKNESS - t, e.dac.GASKET_THICKNESS};
    return {0.0, t};
}

// Repeat test of the hull: the candidate is a face already kept when their
// normals agree in direction and the candidate's corners lie on the kept plane
// (their centre within the distance tolerance of it).
bool same_face(const Plane& kept, const Plane& cand, const Vec3& on_cand) {
    const double nk = norm(plane_normal(kept)), nc = norm(plane_normal(cand));
    const double cos_angle = dot(plane_normal(kept), plane_normal(cand)) / (nk * nc);
    if (cos_angle < std::cos(kSameFaceAngle)) return false;
    return std::fabs(plane_value(kept, on_cand)) / nk <= kSameFaceDistance;
}

bool cuts_through_corners(const Engine& e, const Plane& p) {
    for (int n = 0; n < e.model.NCORNER; ++n)
        if (plane_value(p, e.model.CORNER[n]) < -kHullTolerance) return true;
    return false;
}

}  // namespace

void READ_XYZ_FACE(Engine& e) {
    auto& m = e.model;
    if (m.NFACE > kMaxFaces) {
        ERROR(e, "TOO MANY FACES IN CRYSTAL MODEL: LIMIT IS 100");
        return;
    }
    static constexpr std::array<CardValue, 9> kinds{
        CardValue::Real, CardValue::Real, CardValue::Real, CardValue::Real, CardValue::Real,
        CardValue::Real, CardValue::Real, CardValue::Real, CardValue::Real};
    Vec3 sum{};
    for (int i = 0; i < m.NFACE; ++i) {
        std::array<double, 9> v{};
        if (!read_face_card(e, i, kinds, v)) return;
        std::array<Vec3, 3> pt;
        for (int p = 0; p < 3; ++p)
            for (int a = 0; a < 3; ++a) pt[p][a] = v[3 * p + a] + m.MODEL_ORIGIN[a];
        // bounding box of the card points
        if (i == 0) m.XMIN = m.XMAX = pt[0];
        for (const Vec3& p : pt)
            for (int a = 0; a < 3; ++a) {
                if (p[a] < m.XMIN[a]) m.XMIN[a] = p[a];
                if (p[a] > m.XMAX[a]) m.XMAX[a] = p[a];
                sum[a] += p[a];
            }
        Plane plane = plane_through(pt[0], pt[1], pt[2]);
        if (largest_normal_component(plane) < kNoPlane) {
            ERROR(e, rec::format1("('POINTS ON FACE CARD NO. ',I2,' COINCIDE OR LIE ON ONE LINE')",
                                  {static_cast<long long>(i + 1)}));
            return;
        }
        normalise_by_largest(plane);
        plane_row(e, i) = plane;
    }
    // Reference point for orienting the planes: the points lie on the surface of
    // a convex body, so their mean lies inside it (the centre of the bounding box
    // need not: it is outside a tetrahedron standing on a corner of the box).
    for (int a = 0; a < 3; ++a) m.XORI[a] = m.NFACE > 0 ? sum[a] / (3.0 * m.NFACE) : 0.0;
}

void READ_XYZ_CORNER(Engine& e) {
    auto& m = e.model;
    const bool plate = e.dac.DAC_CRYSTAL_ANVIL != 0;
    if (m.NCORNER > (plate ? kMaxCorners / 2 : kMaxCorners)) {
        ERROR(e, plate ? "TOO MANY CORNERS IN CRYSTAL MODEL: LIMIT IS 100 WITH DAC CRYSTAL"
                       : "TOO MANY CORNERS IN CRYSTAL MODEL: LIMIT IS 200");
        return;
    }
    for (int i = 0; i < m.NCORNER; ++i)
        if (!read_corner_card(e, i, m.CORNER[i])) return;

    // With a DAC CRYSTAL card the corners outline the crystal in x and z; the
    // outline is extruded through the plate's thickness on its anvil.
    if (plate) {
        const auto [y_low, y_high] = plate_y_limits(e);
        const int ncard = m.NCORNER;
        for (int i = 0; i < ncard; ++i) {
            m.CORNER[i][1] = y_low;
            m.CORNER[ncard + i] = {m.CORNER[i][0], y_high, m.CORNER[i][2]};
        }
        m.NCORNER = 2 * ncard;
    }

    Vec3 sum{};
    for (int n = 0; n < m.NCORNER; ++n)
        for (int a = 0; a < 3; ++a) {
            m.CORNER[n][a] += m.MODEL_ORIGIN[a];
            sum[a] += m.CORNER[n][a];
        }
    for (int a = 0; a < 3; ++a) m.XORI[a] = m.NCORNER > 0 ? sum[a] / m.NCORNER : 0.0;

    // Convex hull: every plane through three corners that has no corner outside it.
    m.NFACE = 0;
    for (int i = 0; i < m.NCORNER - 2; ++i)
        for (int j = i + 1; j < m.NCORNER - 1; ++j)
            for (int k = j + 1; k < m.NCORNER; ++k) {
                Plane cand = plane_through(m.CORNER[i], m.CORNER[j], m.CORNER[k]);
                if (largest_normal_component(cand) < kNoPlane) {
                    ERROR(e, rec::format1("(' DUPLICATE CORNERS NOS ',3I6)",
                                          {static_cast<long long>(i + 1), static_cast<long long>(j + 1),
                                           static_cast<long long>(k + 1)}));
                    return;
                }
                normalise_by_largest(cand);
                // orient towards the mean of the corners
                if (plane_value(cand, m.XORI) < 0.0) negate(cand);
                if (cuts_through_corners(e, cand)) continue;
                Vec3 centre{};
                for (int a = 0; a < 3; ++a) centre[a] = (m.CORNER[i][a] + m.CORNER[j][a] + m.CORNER[k][a]) / 3.0;
                bool repeat = false;
                for (int f = 0; f < m.NFACE && !repeat; ++f) repeat = same_face(m.B[f], cand, centre);
                if (repeat) continue;
                if (m.NFACE == kMaxFaces) {
                    ERROR(e, "MORE THAN 100 FACES ON CRYSTAL MODEL: 100 IS THE MAX ALLOWED");
                    return;
                }
                m.B[m.NFACE++] = cand;
            }
}

void READ_HKL(Engine& e) {
    auto& m = e.model;
    if (e.cell.NUB != 3) {
        ERROR(e, "UB MATRIX NOT PRESENT: NEEDED TO INTEPRET HKL CARDS");
        return;
    }
    const bool plate = e.dac.DAC_CRYSTAL_ANVIL != 0;
    if (m.NFACE + (plate ? 2 : 0) > kMaxFaces) {
        ERROR(e, plate ? "TOO MANY FACES IN CRYSTAL MODEL: LIMIT IS 98 WITH DAC CRYSTAL"
                       : "TOO MANY FACES IN CRYSTAL MODEL: LIMIT IS 100");
        return;
    }
    static constexpr std::array<CardValue, 4> kinds{CardValue::Integer, CardValue::Integer, CardValue::Integer,
                                                    CardValue::Real};
    // The crystal lies on the side of each face towards its own origin:
    // h.x <= D along the unit normal h. Planes are first held as (h, -D), which
    // is negative inside; they are turned round once shifted and scaled.
    const int ncards = m.NFACE;
    for (int i = 0; i < ncards; ++i) {
        std::array<double, 4> v{};
        if (!read_face_card(e, i, kinds, v)) return;
        const Vec3 h_phi = multiply(e.cell.UB, {v[0], v[1], v[2]});
        const double len = norm(h_phi);
        if (len == 0.0) {
            ERROR(e, rec::format1("('FACE CARD NO. ',I2,' HAS H = K = L = 0: NO FACE NORMAL')",
                                  {static_cast<long long>(i + 1)}));
            return;
        }
        plane_row(e, i) = {h_phi[0] / len, h_phi[1] / len, h_phi[2] / len, -v[3]};
    }
    // A plate of thickness t on an anvil: two planes bound -t/2 <= y <= t/2 about
    // the crystal's own origin (positive inside), and the origin moves so that
    // the plate rests on its anvil's face.
    if (plate) {
        const double t = e.dac.DAC_CRYSTAL_THICKNESS;
        plane_row(e, m.NFACE) = {0.0, -2.0 / t, 0.0, 1.0};
        plane_row(e, m.NFACE + 1) = {0.0, 2.0 / t, 0.0, 1.0};
        m.NFACE += 2;
        m.MODEL_ORIGIN[1] += (e.dac.DAC_CRYSTAL_ANVIL == 2) ? e.dac.GASKET_THICKNESS - t / 2.0 : t / 2.0;
    }
    const Vec3& o = m.MODEL_ORIGIN;
    for (int j = 0; j < m.NFACE; ++j) {
        Plane& p = plane_row(e, j);
        p[3] = p[3] - dot(plane_normal(p), o);   // shift by the origin
        if (p[3] > kScaleToUnitConstant) {
            const double d = p[3];
            for (double& c : p) c /= d;
        }
        if (j < ncards) negate(p);   // face planes: inside now positive, as the plate planes
    }
    m.XORI = m.MODEL_ORIGIN;
}

}  // namespace kolvex
