// Corners, edges and face indices of a convex polyhedral crystal: every triple of
// face planes meeting on the surface is a corner, every pair of corners sharing
// two planes an edge. Planes are held scaled by 100 from here on.
#include <array>
#include <cmath>
#include <span>
#include <vector>

#include "fixed_format.h"
#include "include/codes.h"
#include "include/routines.h"
#include "model/closure.h"
#include "model/crystal_model.h"
#include "model/plane_math.h"
#include "services/messages.h"
#include "services/streams.h"

namespace kolvex {

namespace {

// Scale of the stored planes: all four coefficients are 100 times the printed equation.
constexpr double kPlaneScale = 100.0;
// A point within this of a scaled plane lies on it.
constexpr double kOnPlane = 0.001;
// Three planes whose normals span less than this determinant meet in no single point.
constexpr double kSingularPlanes = 1.0e-7;
// Two intersections closer than this in every coordinate (micrometres) are one corner.
constexpr double kSameCorner = 0.001;
// Planes listed per corner: far more than meet at any corner of a real crystal.
constexpr int kMaxPlanesAtCorner = 40;
// Index components at or below this are ignored when the smallest is sought.
constexpr double kNegligibleIndex = 0.01;

using PlaneList = std::array<int, kMaxPlanesAtCorner>;

long long num(int i) { return static_cast<long long>(i); }

void read_planes(Engine& e) {
    switch (e.model.MODEL_TYPE) {
        case Model::Hkl: READ_HKL(e); break;
        case Model::XyzFace: READ_XYZ_FACE(e); break;
        case Model::XyzCorner: READ_XYZ_CORNER(e); break;
        default: break;
    }
}

// Turns each plane so that the reference point gives a non-negative value (HKL
// planes come oriented by their definition), lists it and scales it by 100.
void orient_list_and_scale(Engine& e) {
    auto& m = e.model;
    const bool listed = e.dac.SMALLBEAM == 0;
    if (listed) {
        print(e, "(/,/,5X,' EQUATIONS OF CRYSTAL FACES IN ',' BUSING-LEVY PHI-AXIS SYSTEM:',/)");
        if (e.dac.DAC_CRYSTAL_ANVIL > 0 && (m.MODEL_TYPE == Model::Hkl || m.MODEL_TYPE == Model::XyzCorner))
            print(e, "(5X,' THESE INCLUDE FACES GENERATED FROM',' INFO ON DAC CRYSTAL CARD',/)");
    }
    for (int j = 0; j < m.NFACE; ++j) {
        Plane& p = m.B[j];
        if (m.MODEL_TYPE != Model::Hkl && plane_value(p, m.XORI) < 0.0) negate(p);
        if (listed)
            print(e, "(4X,I2,':  (',F11.6,')X + (',F11.6,')Y + (',F11.6,')Z + (',F11.6,') = 0')",
                  {num(j + 1), p[0], p[1], p[2], p[3]});
        for (double& c : p) c *= kPlaneScale;
    }
}

void list_indices(Engine& e) {
    if (e.cell.NUB == 0) return;
    XYZ_TO_HKL(e);
    if (e.dac.SMALLBEAM != 0) return;
    print(e, "(/,/,5X,' EQUATIONS OF CRYSTAL FACES AS HKL AND DISTANCE:',/,15X,'H',9X,'K',9X,'L',5X,"
             "'DISTANCE (MM)')");
    for (int j = 0; j < e.model.NFACE; ++j) {
        const auto& h = e.model.HKLD[j];
        print(e, "(4X,I2,':  ',4F10.5)", {num(j + 1), h[0], h[1], h[2], h[3]});
    }
}

void list_intersection(Engine& e, int i, int j, int k, const Vec3& p, bool is_new) {
    std::vector<rec::Value> v;
    for (int plane : {i, j, k}) v.emplace_back(num(plane + 1));
    for (double c : p) v.emplace_back(c);
    v.emplace_back(std::string(is_new ? "NEW" : "OLD"));
    print(e, "(3I4,3F13.3,5X,A3)", v);
}

// Corner search over all triples of planes; false after a fatal error.
bool find_corners(Engine& e, std::vector<PlaneList>& tedge, std::vector<int>& ntemp, Vec3& sum) {
    auto& m = e.model;
    const bool listed = e.dac.SMALLBEAM == 0;
    m.NCORNER = 0;
    for (int i = 0; i < m.NFACE - 2; ++i)
        for (int j = i + 1; j < m.NFACE - 1; ++j)
            for (int k = j + 1; k < m.NFACE; ++k) {
                Vec3 p{};
                int iflag = 0;
                GETCORNER(e, i, j, k, p, iflag);
                if (iflag == 0 || INCRYSTAL(e, p) != 0) continue;
                int match = -1;
                for (int n = 0; n < m.NCORNER; ++n)
                    if (std::fabs(m.CORNER[n][0] - p[0]) < kSameCorner &&
                        std::fabs(m.CORNER[n][1] - p[1]) < kSameCorner &&
                        std::fabs(m.CORNER[n][2] - p[2]) < kSameCorner)
                        match = n;
                if (listed) list_intersection(e, i, j, k, p, match < 0);
                if (match < 0) {
                    if (m.NCORNER == kMaxCorners) {
                        refuse_model("MORE THAN 200 CORNERS ON CRYSTAL MODEL: 200 IS THE MAX ALLOWED");
                    }
                    m.CORNER[m.NCORNER] = p;
                    for (int a = 0; a < 3; ++a) sum[a] += p[a];
                    tedge[m.NCORNER] = {};
                    tedge[m.NCORNER][0] = i;
                    tedge[m.NCORNER][1] = j;
                    tedge[m.NCORNER][2] = k;
                    ntemp[m.NCORNER] = 3;
                    ++m.NCORNER;
                    continue;
                }
                // a corner where more than three planes meet collects all of them
                for (int plane : {i, j, k}) {
                    bool listed_already = false;
                    for (int a = 0; a < ntemp[match]; ++a) listed_already |= tedge[match][a] == plane;
                    if (listed_already) continue;
                    if (ntemp[match] == kMaxPlanesAtCorner) {
                        refuse_model("MORE THAN 40 FACES MEET AT ONE CORNER: CHECK VALIDITY OF CRYSTAL MODEL");
                    }
                    tedge[match][ntemp[match]++] = plane;
                }
            }
    return true;
}

// Two corners that share two planes are the ends of the edge along which the
// planes meet. False after a fatal error.
bool GETEDGES(Engine& e, const std::vector<PlaneList>& tedge, const std::vector<int>& ntemp) {
    auto& m = e.model;
    m.NEDGE = 0;
    for (int i = 0; i < m.NCORNER; ++i)
        for (int a = 0; a < ntemp[i] - 1; ++a)
            for (int j = i + 1; j < m.NCORNER; ++j) {
                bool found = false;
                for (int b = 0; b < ntemp[j] - 1 && !found; ++b) {
                    if (tedge[i][a] != tedge[j][b]) continue;
                    for (int a2 = a + 1; a2 < ntemp[i] && !found; ++a2)
                        for (int b2 = b + 1; b2 < ntemp[j] && !found; ++b2) {
                            if (tedge[i][a2] != tedge[j][b2]) continue;
                            found = true;
                            if (m.NEDGE == kMaxEdges) {
                                refuse_model("DIMENSION OF IEDGE EXCEEDED IN GETEDGES: "
                                             "CHECK VALIDITY OF CRYSTAL MODEL");
                            }
                            m.IEDGE[m.NEDGE++] = {tedge[i][a], tedge[i][a2]};
                        }
                }
            }
    if (e.dac.SMALLBEAM == 0) {
        print(e, "(/,/,10X,'THE FOLLOWING PAIRS OF PLANES FORM THE ',I3,' EDGES OF THE CRYSTAL:',/)",
              {num(m.NEDGE)});
        std::vector<rec::Value> pairs;
        for (int n = 0; n < m.NEDGE; ++n) {
            pairs.emplace_back(num(m.IEDGE[n][0] + 1));
            pairs.emplace_back(num(m.IEDGE[n][1] + 1));
        }
        print(e, "(9(3X,I2,' &',I2,','))", pairs);
    }
    return true;
}

// Faces that leave the crystal open on some side, or whose corners all lie in
// one plane, enclose no volume: the grid would be laid over the few corners
// found, and every transmission computed over a solid that is not there.
void refuse_unless_closed(const Engine& e) {
    const auto& m = e.model;
    if (const auto u = open_direction(std::span<const Plane>(m.B.data(), m.NFACE))) {
        constexpr double h = 0.0005;   // half the last digit of F8.3: no signed zeros
        std::vector<rec::Value> v;
        for (double c : *u) v.emplace_back(std::fabs(c) < h ? 0.0 : c);
        refuse_model(rec::format1(
            "('CRYSTAL FACES DO NOT ENCLOSE A VOLUME: THE CRYSTAL IS OPEN ALONG X Y Z =',3F8.3)", v));
    }
    if (!corners_span_volume(std::span<const Vec3>(m.CORNER.data(), m.NCORNER), kSameCorner))
        refuse_model("CORNERS OF THE CRYSTAL LIE IN ONE PLANE: THE FACES ENCLOSE NO VOLUME");
}

void bounding_box(Engine& e) {
    auto& m = e.model;
    m.XMIN = m.XMAX = m.CORNER[0];
    for (int n = 1; n < m.NCORNER; ++n)
        for (int a = 0; a < 3; ++a) {
            if (m.CORNER[n][a] > m.XMAX[a]) m.XMAX[a] = m.CORNER[n][a];
            if (m.CORNER[n][a] < m.XMIN[a]) m.XMIN[a] = m.CORNER[n][a];
        }
}

}  // namespace

void refuse_model(const std::string& text) { throw ModelRefused(text); }

void GETFACES(Engine& e) {
    auto& m = e.model;
    read_planes(e);
    if (e.flags.IABORT == 1) return;
    if (m.NFACE < 4) {
        refuse_model(rec::format1("('ONLY ',I1,' FACES FOUND FOR CRYSTAL: NEED 4 AS MINIMUM')", {num(m.NFACE)}));
    }
    orient_list_and_scale(e);
    list_indices(e);

    const bool listed = e.dac.SMALLBEAM == 0;
    if (listed) print(e, "(/,/,5X,'CORNERS OF CRYSTAL FOUND BY CALCULATION')");
    if (m.IORIGIN == 1)
        print(e, "(5X,'NOTE THAT ORIGIN SHIFTED AT USER REQUEST BY ',3F12.2)",
              {m.MODEL_ORIGIN[0], m.MODEL_ORIGIN[1], m.MODEL_ORIGIN[2]});
    if (listed) print(e, "(/,/,5X,'FACES',15X,'COORDINATES OF INTERSECTION',/)");

    std::vector<PlaneList> tedge(kMaxCorners);
    std::vector<int> ntemp(kMaxCorners, 0);
    Vec3 sum{};
    if (!find_corners(e, tedge, ntemp, sum)) return;
    if (m.NCORNER == 0) {
        refuse_model("NO CORNERS FOUND ON CRYSTAL MODEL");
    }
    refuse_unless_closed(e);
    for (int a = 0; a < 3; ++a) m.XORI[a] = sum[a] / m.NCORNER;   // barycentre
    if (listed)
        print(e, "(/,12X,'BARYCENTRE OF CRYSTAL (AVERAGE OF ALL CORNERS):',/,12X,3F13.3)",
              {m.XORI[0], m.XORI[1], m.XORI[2]});
    else
        print(e, "(/,12X,'CORRECTIONS MADE FOR SMALL BEAM ON',' LARGE CRYSTAL CENTERED AT:',/,12X,3F13.3)",
              {m.XORI[0], m.XORI[1], m.XORI[2]});
    if (!GETEDGES(e, tedge, ntemp)) return;
    bounding_box(e);
}

void GETCORNER(const Engine& e, int i, int j, int k, Vec3& x, int& iflag) {
    const auto& b = e.model.B;
    Mat3 planes{}, inverse{};
    Vec3 rhs{};
    int r = 0;
    for (int p : {i, j, k}) {
        planes[r] = {b[p][0], b[p][1], b[p][2]};
        rhs[r++] = -b[p][3];
    }
    double det = 0.0;
    int ierr = 0;
    MINV38(planes, inverse, kSingularPlanes, det, ierr);
    if (ierr != 0) {
        iflag = 0;
        return;
    }
    x = multiply(inverse, rhs);
    iflag = 1;
}

int INCRYSTAL(const Engine& e, const Vec3& x) {
    int on_planes = 0;
    for (int j = 0; j < e.model.NFACE; ++j) {
        const double v = plane_value(e.model.B[j], x);
        if (v < -kOnPlane) return -1;
        if (v < kOnPlane) ++on_planes;
    }
    return on_planes == 0 ? 1 : 0;
}

void XYZ_TO_HKL(Engine& e) {
    auto& m = e.model;
    for (int j = 0; j < m.NFACE; ++j) {
        // outward normal: the inside is the non-negative side
        Vec3 u{0.0 - m.B[j][0], 0.0 - m.B[j][1], 0.0 - m.B[j][2]};
        const double n = norm(u);
        for (double& c : u) c /= n;
        Vec3 h{};
        for (int a = 0; a < 3; ++a)
            for (int r = 0; r < 3; ++r) h[a] += e.cell.UBTI[r][a] * u[r];
        m.HKLD[j][3] = m.B[j][3] / n / 1000.0;   // distance of the face in mm
        ROUNDHKL(h);
        for (int a = 0; a < 3; ++a) m.HKLD[j][a] = h[a];
    }
}

void ROUNDHKL(Vec3& h) {
    double big = std::fabs(h[0]);
    for (int a = 1; a < 3; ++a)
        if (std::fabs(h[a]) > big) big = std::fabs(h[a]);
    double small = big;
    for (double c : h)
        if (std::fabs(c) > kNegligibleIndex && std::fabs(c) < small) small = std::fabs(c);
    if (small == 0.0) return;   // no index at all: nothing to scale
    for (double& c : h) c /= small;
}

}  // namespace kolvex
