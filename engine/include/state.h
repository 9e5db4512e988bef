// The engine's shared state: one struct per named group, all held together in
// one `Engine` that routines take by reference. Nothing here is global, so
// several engines can run side by side (in tests, for instance).
//
// Array members keep the group's sizes; indices are 0-based (the element that
// crystallographers would call B(j,1) is B[j-1][0]).
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "asa_file.h"
#include "include/codes.h"
#include "include/factors.h"
#include "include/vec3.h"

namespace kolvex {

constexpr int kMaxFaces = 100;       // face planes B, HKLD
constexpr int kMaxFaceTexts = 200;   // FACE_STORE
constexpr int kMaxCorners = 200;     // CORNER
constexpr int kMaxEdges = 300;       // IEDGE: room for 3F-6 edges of 100 faces
constexpr int kMaxGrid = 32;         // points per axis (2^5)
constexpr int kMaxPsiRows = 100;     // PSIABS table rows
constexpr int kElements = 92;


// Files: names, formats and open flags of the engine's data files.
struct Files {
    // Stream identities kept for the records that name them.
    int IEXP = 3, IPRT = 4, IINP = 1, IOUT = 2, IERRLOG = 0;
    int IGRID = 0;                        // grid-listing option 0-3
    int INFORM = 0, OFORM = 0;            // reflection formats: InputFormat, OutputFormat (codes.h)
    std::array<int, 4> IOPEN{};           // 1 experiment, 2 print, 3 input, 4 output
    int IRUN = 0;                         // 1: message boxes are shown
    std::array<std::string, 4> FNAME;     // trimmed names (ILEN = size())
    std::array<int, 4> ILEN{};
    std::array<std::string, 4> DIR;       // directory part, last separator included
    double VERSION_NO = 7.3;
    std::string VERSION_DATE = "14-FEB-2024";
};

// Flags: run-wide switches.
struct Flags {
    int IMODEL = 0;    // crystal model built
    int IABORT = 0;    // a fatal error has been raised
    int ISPECIAL = 0;  // edition switch, 0 in this edition
};

// Chemistry: cell contents for the absorption coefficient.
struct Chemistry {
    std::array<double, kElements> NE{};   // atoms of each element in the cell
    double Z_UNITS = 0.0;
    double CALC_DENSITY = 0.0;
};

// Unitcell: radiation, axis conventions, orientation matrix and cell.
struct Unitcell {
    std::array<double, 4> PARITY{};
    std::array<int, 3> IBL{};
    double WAVEL = 0.0;
    int IANODE = 0;
    int NUB = 0;           // rows of the orientation matrix read
    int ICELL = 0;
    Mat3 UB{}, UBT{}, UBTI{}, GSTAR{};
    std::array<double, 7> RECELL{};  // a*, b*, c*, alpha*, beta*, gamma* (degrees)
    std::array<double, 7> AUB{};     // cell from UB
    std::array<double, 7> ACELL{};   // cell from the CELL card
};

// DAC: the diamond-anvil cell around the crystal.
struct Dac {
    int DAC_TYPE = 0;     // DacType (codes.h)
    int SMALLBEAM = 0;
    std::array<double, 2> TDIAMOND{}, MU_DIA{}, TBERYL{}, MU_BE{}, PSIMAX{};
    std::array<double, 2> ABSPSI_PAR{};
    std::array<std::array<double, 3>, kMaxPsiRows> PSIABS{};  // rows of (psi, 2 values)
    int NPSI = 0;
    int IOPAQUE = 0;
    double GASKET_THICKNESS = 0.0, GASKET_RADIUS = 0.0, GASKET_MU = 0.0, GASKET_FRACTION = 0.0;
    int IMUMEDIA = 0;
    double MUMEDIA = 0.0;
    int IMEDIAWARN = 0;   // 1 once the run was warned that a medium without gasket is ignored
    double PHIZERO = 0.0;
    Mat3 TPHIDAC{}, TDACPHI{};
    double DAC_CRYSTAL_ANVIL = 0.0, DAC_CRYSTAL_THICKNESS = 0.0;
    int NOBSCURED = 0, NPSIREJ = 0;
    int IPSIWARN = 0;     // 1 once the run was warned of a beam beyond 1.22 rad from the cell axis
};

// Crystalmodel: correction options and the crystal's geometry.
struct Crystalmodel {
    // options
    double CELLVOL = 0.0, WAVE_VOL_SQ = 0.0;
    double LESSTHAN = 0.0;
    int IMU = 0, IGASKET = 0, INTREJ = 0, ICONTENTS = 0;
    std::array<int, 3> NPT{}, NGRID{};
    double TWOTHETA_MIN = 0.0, TWOTHETA_MAX = 0.0;
    double SCALE = 1.0;
    int NEGSIG = 0, NEGINT = 0, IORIGIN = 0;
    std::string TITLE;
    // model
    int MODEL_TYPE = 0;   // Model (codes.h): 0 none, 1 HKL, 2 XYZFACE, 3 XYZCORNER, 4 SPHERE, 5 FILLED GASKET
    double MU = 0.0;      // per micrometre
    double SPHERE_RADIUS = 0.0;
    int NFACE = 0;
    std::array<std::array<double, 4>, kMaxFaces> B{};
    std::array<std::array<double, 4>, kMaxFaces> HKLD{};
    int NCORNER = 0;
    std::array<Vec3, kMaxCorners> CORNER{};
    int NEDGE = 0;
    std::array<std::array<int, 2>, kMaxEdges> IEDGE{};
    Vec3 XMIN{}, XMAX{}, XORI{}, MODEL_ORIGIN{};
    double XTAL_VOLUME = 0.0;
    // Faces that some grid point lies beyond (a positive face value), as the
    // rounding of the grid limits may leave a point just outside a face; set
    // with the grid. The integral tests only these faces for a beam they lie behind.
    std::array<bool, kMaxFaces> grid_beyond_face{};
};

// griddata: Gauss-Legendre tables and the integration grid.
struct Griddata {
    std::array<std::array<double, kMaxGrid>, 6> GAUSS{}, GWEIGHT{};   // rule n = 2^r in row r
    std::array<double, kMaxGrid> XPT{}, XW{};
    std::array<std::array<double, kMaxGrid>, kMaxGrid> YPT{}, YW{};
    std::vector<double> ZPT = std::vector<double>(std::size_t(kMaxGrid) * kMaxGrid * kMaxGrid);
    std::vector<double> ZW = std::vector<double>(std::size_t(kMaxGrid) * kMaxGrid * kMaxGrid);
    static constexpr std::size_t zindex(int i, int j, int k) {
        return (std::size_t(i) * kMaxGrid + j) * kMaxGrid + k;
    }
};

// reflection: the reflection being corrected. Its correction factors (TXTL,
// TDAC, TOTAL_SCALE, BETA, PSII, ...) are its ReflectionFactors (factors.h),
// assigned whole from each correction.
struct Reflection : ReflectionFactors {
    std::array<int, 3> IH{}, IHQ{};
    int NINDEX = 0;
    int NSEQ = 0, IBATCH = 0, ISTD = 0;
    std::array<double, 4> ANGL{};
    double FSQ_IN = 0.0, SIGFSQ_IN = 0.0, FSQ = 0.0, SIGFSQ = 0.0;
    std::array<char, 6> FLAGS_IN{' ', ' ', ' ', ' ', ' ', ' '};
    std::array<char, 6> F{' ', ' ', ' ', ' ', ' ', ' '};
    Vec3 COSP{}, COSD{};

    ReflectionFactors& factors() { return *this; }
    const ReflectionFactors& factors() const { return *this; }
};

// Facestore: the face and corner cards as read, for the echo.
struct Facestore {
    std::vector<std::string> FACE_STORE;   // at most kMaxFaceTexts
};

// totals: ranges of the run's factors.
struct Totals {
    double TOTMIN = 0.0, TOTMAX = 0.0, TDACMIN = 0.0, TDACMAX = 0.0;
    double TGASMIN = 0.0, TGASMAX = 0.0, TMEDMIN = 0.0, TMEDMAX = 0.0;
};

// Message boxes shown for warnings and fatal errors when RUN is 1.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    virtual void warning(const std::string& text) = 0;
    virtual void error(const std::string& text) = 0;
};

// Open files of the run (the streams the groups' unit numbers stand for).
struct Streams;   // defined with the print streams (services/streams.h)

struct Engine {
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    Files files;
    Flags flags;
    Chemistry chemistry;
    Unitcell cell;
    Dac dac;
    Crystalmodel model;
    Griddata grid;
    Reflection refl;
    Facestore faces;
    Totals totals;

    std::string engine_dir;                 // directory of the executable, separator included
    std::unique_ptr<Streams> io;
    std::unique_ptr<MessageBoxes> boxes;    // never null once constructed
};

}  // namespace kolvex
