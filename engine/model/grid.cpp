// Gauss-Legendre product grid fitted to a convex polyhedral crystal (Burnham 1966):
// x over the bounding box, y over the section at each x, z over the chord at each
// (x, y); with the grid listing KOLVEX_GRID.LST.
#include <cmath>
#include <string>
#include <vector>

#include "fixed_format.h"
#include "model/crystal_model.h"
#include "model/grid_common.h"
#include "model/plane_math.h"
#include "services/messages.h"
#include "services/streams.h"

namespace kolvex {

namespace {

// An edge whose direction has an x component below this (scaled planes) runs
// along the plane of constant x and meets it nowhere in particular; a face whose
// z coefficient is below this is parallel to z and bounds no chord along z.
constexpr double kParallel = 1.0e-5;
// Start values of the limits: any point of the crystal replaces them.
constexpr double kNoLimit = 1000000.0;

struct Limits {
    double low = kNoLimit, high = -kNoLimit;
    void take(double v) {
        if (v < low) low = v;
        if (v > high) high = v;
    }
    bool found() const { return low <= high; }
    double centre() const { return (high + low) * 0.5; }
    double half_width() const { return (high - low) * 0.5; }
};

// Where the edges of the crystal cross the plane of constant x: the section's y range.
Limits section_in_y(const Engine& e, double x) {
    const auto& m = e.model;
    Limits y_lim;
    for (int n = 0; n < m.NEDGE; ++n) {
        const auto& b1 = m.B[m.IEDGE[n][0]];
        const auto& b2 = m.B[m.IEDGE[n][1]];
        const double det = b1[1] * b2[2] - b1[2] * b2[1];   // x component of the edge direction
        if (std::fabs(det) < kParallel) continue;
        const double r1 = -(b1[3] + b1[0] * x), r2 = -(b2[3] + b2[0] * x);
        const Vec3 p{x, (b2[2] * r1 - b1[2] * r2) / det, (b1[1] * r2 - b2[1] * r1) / det};
        if (INCRYSTAL(e, p) != -1) y_lim.take(p[1]);
    }
    return y_lim;
}

// Where the line of constant (x, y) meets the faces on the surface: the chord's z range.
Limits chord_in_z(const Engine& e, double x, double y) {
    const auto& m = e.model;
    Limits z_lim;
    for (int f = 0; f < m.NFACE; ++f) {
        const auto& b = m.B[f];
        if (std::fabs(b[2]) < kParallel) continue;
        const Vec3 p{x, y, -(b[0] * x + b[1] * y + b[3]) / b[2]};
        if (INCRYSTAL(e, p) != -1) z_lim.take(p[2]);
    }
    return z_lim;
}

}  // namespace

void SETGRID(Engine& e) {
    auto& m = e.model;
    auto& g = e.grid;
    std::array<int, 3> row{};
    if (!set_rules(e, 3, row)) return;
    const bool limits_listed = e.files.IGRID == 1 || e.files.IGRID == 3;
    if (limits_listed) {
        list_title(e);
        list_x_limits(e, m.XMIN[0], m.XMAX[0]);
    }
    const double xc = (m.XMAX[0] + m.XMIN[0]) * 0.5, xh = (m.XMAX[0] - m.XMIN[0]) * 0.5;
    for (int i = 0; i < m.NPT[0]; ++i) {
        g.XPT[i] = xc + xh * g.GAUSS[row[0]][i];
        g.XW[i] = xh * g.GWEIGHT[row[0]][i];
        const double x = g.XPT[i];
        const Limits y_lim = section_in_y(e, x);
        if (limits_listed) list_y_limits(e, x, y_lim.low, y_lim.high);
        if (!y_lim.found()) {
            refuse_model(rec::format1("('NO CRYSTAL SECTION FOUND AT X = ',F10.4,"
                                         "': CHECK VALIDITY OF CRYSTAL MODEL')", {x}));
        }
        for (int j = 0; j < m.NPT[1]; ++j) {
            g.YPT[i][j] = y_lim.centre() + y_lim.half_width() * g.GAUSS[row[1]][j];
            g.YW[i][j] = y_lim.half_width() * g.GWEIGHT[row[1]][j];
            const double y = g.YPT[i][j];
            const Limits z_lim = chord_in_z(e, x, y);
            if (limits_listed) list_z_limits(e, x, y, z_lim.low, z_lim.high);
            if (!z_lim.found()) {
                refuse_model(rec::format1("('NO CRYSTAL CHORD FOUND AT X = ',F10.4,' Y = ',F10.4,"
                                             "': CHECK VALIDITY OF CRYSTAL MODEL')", {x, y}));
            }
            for (int k = 0; k < m.NPT[2]; ++k) {
                g.ZPT[Griddata::zindex(i, j, k)] = z_lim.centre() + z_lim.half_width() * g.GAUSS[row[2]][k];
                g.ZW[Griddata::zindex(i, j, k)] = z_lim.half_width() * g.GWEIGHT[row[2]][k];
            }
        }
    }
    XVOLUME(e, m.XTAL_VOLUME);
    mark_faces_beyond_grid(m, g);
    if (e.files.IGRID > 1) GWRITE(e);
}

void mark_faces_beyond_grid(Crystalmodel& m, const Griddata& g) {
    m.grid_beyond_face.fill(false);
    for (int f = 0; f < m.NFACE; ++f)
        for (int i = 0; i < m.NPT[0]; ++i)
            for (int j = 0; j < m.NPT[1]; ++j)
                for (int k = 0; k < m.NPT[2]; ++k)
                    if (face_value(m, g, i, j, k, f) > 0.0) m.grid_beyond_face[f] = true;
}

void XVOLUME(const Engine& e, double& vol) {
    const auto& g = e.grid;
    const auto& npt = e.model.NPT;
    vol = 0.0;
    for (int i = 0; i < npt[0]; ++i) {
        double column = 0.0;
        for (int j = 0; j < npt[1]; ++j) {
            double chord = 0.0;
            for (int k = 0; k < npt[2]; ++k) chord += g.ZW[Griddata::zindex(i, j, k)];
            column += g.YW[i][j] * chord;
        }
        vol += g.XW[i] * column;
    }
}

void GWRITE(Engine& e) {
    list_coordinates_heading(e, "(//,'    COORDINATES OF GAUSSIAN GRID POINTS FOR ',A80,//,9X,'X',10X,'Y',20X,"
                                "'Z COORDINATES')");
    list_coordinates(e, e.model.NPT[0], e.model.NPT[1], e.model.NPT[2]);
}

}  // namespace kolvex
