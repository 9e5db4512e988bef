// Routines that build the crystal model and its integration grid: face planes
// from the model cards, corners and edges of the polyhedron, Gauss-Legendre grids.
// BUILD_MODEL (routines.h) is the one entry the rest of the engine calls.
#pragma once

#include <stdexcept>
#include <string>

#include "include/state.h"

namespace kolvex {

// Face planes from the model cards, one routine per kind of card.
void READ_HKL(Engine& e);          // MODEL_TYPE 1: h k l and the face's central distance
void READ_XYZ_FACE(Engine& e);     // MODEL_TYPE 2: three points on each face
void READ_XYZ_CORNER(Engine& e);   // MODEL_TYPE 3: convex hull of the corners

// Corners, edges and face indices of the polyhedron.
void GETFACES(Engine& e);
// Common point of planes i, j, k (0-based); iflag 1 when it exists, else 0 (x unchanged).
void GETCORNER(const Engine& e, int i, int j, int k, Vec3& x, int& iflag);
// -1 outside some plane, 0 on the surface, 1 strictly inside (scaled planes).
int INCRYSTAL(const Engine& e, const Vec3& x);
void XYZ_TO_HKL(Engine& e);
void ROUNDHKL(Vec3& h);

// Gauss-Legendre rules of 1, 2, 4, 8, 16 and 32 points into GAUSS and GWEIGHT.
void GAUSSIAN(Griddata& g);

// A model the builder refuses once its cards are read. BUILD_MODEL catches
// it and hands the text to the run, which echoes the input (showing the
// refused model) before it raises the fatal error.
struct ModelRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};
[[noreturn]] void refuse_model(const std::string& text);

// Integration grids.
void SETGRID(Engine& e);            // polyhedra (models 1-3)
void SETGRID_FILLG(Engine& e);      // crystal filling the gasket hole (model 5)
void SETGRID_SPHERE(Engine& e);     // sphere (model 4)
void XVOLUME(const Engine& e, double& vol);
void GWRITE(Engine& e);

// Marks the faces that some point of the laid grid lies beyond (grid_beyond_face).
void mark_faces_beyond_grid(Crystalmodel& m, const Griddata& g);

// Face value NUMER(i,j,k,f) of grid point (i, j, k) (0-based): the negated
// plane value, zero or negative inside the crystal, 100 times the distance to
// the face. The integral evaluates it row by row with these very operations
// instead of keeping a table of 32^3 values per face, which would have to be
// read from memory for every reflection.
inline double face_value(const Crystalmodel& m, const Griddata& g, int i, int j, int k, int f) {
    const auto& b = m.B[f];
    const double x = g.XPT[i], y = g.YPT[i][j], z = g.ZPT[Griddata::zindex(i, j, k)];
    return -(((b[0] * x + b[1] * y) + b[2] * z) + b[3]);
}

}  // namespace kolvex
