// Gauss-Legendre grids of the two models without faces: the crystal that fills
// the gasket hole (a cylinder about the cell axis y) and the sphere.
#include <cmath>

#include "model/crystal_model.h"
#include "model/grid_common.h"

namespace kolvex {

void SETGRID_FILLG(Engine& e) {
    auto& g = e.grid;
    const auto& npt = e.model.NPT;
    const double r = e.dac.GASKET_RADIUS, t = e.dac.GASKET_THICKNESS;
    std::array<int, 3> row{};
    if (!set_rules(e, 3, row)) return;
    const bool limits_listed = e.files.IGRID == 1 || e.files.IGRID == 3;
    if (limits_listed) {
        list_title(e);
        list_x_limits(e, -r, r);
    }
    for (int i = 0; i < npt[0]; ++i) {
        g.XPT[i] = r * g.GAUSS[row[0]][i];
        g.XW[i] = r * g.GWEIGHT[row[0]][i];
        // the crystal runs from the face of one anvil (y = 0) to the other (y = T)
        if (limits_listed) list_y_limits(e, g.XPT[i], 0.0, t);
        // half-chord of the hole's circle at this x
        const double h = std::sqrt(r * r - g.XPT[i] * g.XPT[i]);
        for (int j = 0; j < npt[1]; ++j) {
            g.YPT[i][j] = t / 2.0 + (t / 2.0) * g.GAUSS[row[1]][j];
            g.YW[i][j] = (t / 2.0) * g.GWEIGHT[row[1]][j];
            if (limits_listed) list_z_limits(e, g.XPT[i], g.YPT[i][j], -h, h);
            for (int k = 0; k < npt[2]; ++k) {
                g.ZPT[Griddata::zindex(i, j, k)] = h * g.GAUSS[row[2]][k];
                g.ZW[Griddata::zindex(i, j, k)] = h * g.GWEIGHT[row[2]][k];
            }
        }
    }
    XVOLUME(e, e.model.XTAL_VOLUME);
    if (e.files.IGRID > 1) GWRITE(e);
}

void SETGRID_SPHERE(Engine& e) {
    auto& m = e.model;
    auto& g = e.grid;
    const double r = m.SPHERE_RADIUS;
    std::array<int, 3> row{};
    if (!set_rules(e, 1, row)) return;   // one rule on all three axes
    const int n = m.NPT[0], rule = row[0];
    const bool limits_listed = e.files.IGRID == 1 || e.files.IGRID == 3;
    if (limits_listed) list_title(e);
    m.XMIN[0] = -r;
    m.XMAX[0] = r;
    if (limits_listed) list_x_limits(e, m.XMIN[0], m.XMAX[0]);
    for (int i = 0; i < n; ++i) {
        g.XPT[i] = r * g.GAUSS[rule][i];
        g.XW[i] = r * g.GWEIGHT[rule][i];
        const double a = std::sqrt(r * r - g.XPT[i] * g.XPT[i]);   // half-chord in y
        if (limits_listed) list_y_limits(e, g.XPT[i], -a, a);
        for (int j = 0; j < n; ++j) {
            g.YPT[i][j] = a * g.GAUSS[rule][j];
            g.YW[i][j] = a * g.GWEIGHT[rule][j];
            const double b = std::sqrt(a * a - g.YPT[i][j] * g.YPT[i][j]);   // half-chord in z
            if (limits_listed) list_z_limits(e, g.XPT[i], g.YPT[i][j], -b, b);
            for (int k = 0; k < n; ++k) {
                g.ZPT[Griddata::zindex(i, j, k)] = b * g.GAUSS[rule][k];
                g.ZW[Griddata::zindex(i, j, k)] = b * g.GWEIGHT[rule][k];
            }
        }
    }
    double vol = 0.0;
    for (int i = 0; i < n; ++i) {
        double column = 0.0;
        for (int j = 0; j < n; ++j) {
            double chord = 0.0;
            for (int k = 0; k < n; ++k) chord += g.ZW[Griddata::zindex(i, j, k)];
            column += g.YW[i][j] * chord;
        }
        vol += g.XW[i] * column;
    }
    m.XTAL_VOLUME = vol;
    if (e.files.IGRID > 1) {
        // the sphere's coordinate listing starts on a new page
        list_coordinates_heading(e, "('1     COORDINATES OF GAUSSIAN GRID POINTS FOR ',A80,//,9X,'X',10X,'Y',20X,"
                                    "'Z COORDINATES')");
        list_coordinates(e, n, n, n);
    }
}

}  // namespace kolvex
