// Construction of the crystal model at start-up: faces, corners and grid of the
// chosen model, a warning for a crystal given in millimetres, and the fit of
// the crystal between the anvils and inside the gasket hole of a
// diamond-anvil cell.
#include <array>
#include <cmath>

#include "fixed_format.h"
#include "include/codes.h"
#include "include/routines.h"
#include "model/card_values.h"
#include "model/crystal_model.h"
#include "services/messages.h"

namespace kolvex {

namespace {

// Corners this far (micrometres) beyond an anvil face pass as rounding of the
// model; up to kRefusedBeyond they draw a warning, further out the model is refused.
constexpr double kToleratedBeyond = 1.0;
constexpr double kRefusedBeyond = 5.0;

// Crystal dimensions are micrometres. Instrument files give face distances in
// millimetres; copied unchanged they build a crystal far below these sizes,
// whose transmissions are all but 1: a run that corrects nothing.
constexpr double kSmallestVolume = 1.0;         // cubic micrometres
constexpr double kSmallestFaceDistance = 0.5;   // micrometres

void build_geometry(Engine& e) {
    switch (e.model.MODEL_TYPE) {
        case Model::None: break;
        case Model::Sphere: SETGRID_SPHERE(e); break;
        case Model::FilledGasket: SETGRID_FILLG(e); break;
        case Model::Hkl:
        case Model::XyzFace:
        case Model::XyzCorner:
            GETFACES(e);
            if (e.flags.IABORT == 0) SETGRID(e);
            break;
        default:
            ERROR(e, rec::format1("('UNKNOWN CRYSTAL MODEL TYPE ',I6)", {static_cast<long long>(e.model.MODEL_TYPE)}));
            break;
    }
}

// Every corner must lie between the anvils: 0 <= y <= T, with a little latitude.
// False after a fatal error.
bool corners_between_anvils(Engine& e) {
    const double t = e.dac.GASKET_THICKNESS;
    for (int n = 0; n < e.model.NCORNER; ++n) {
        const double y = e.model.CORNER[n][1];
        const long long number = n + 1;
        if (y < -kToleratedBeyond) {
            const std::string text = rec::format1(
                "('ERROR IN CRYSTAL MODEL, CORNER ',I3,' HAS NEGATIVE Y-COORDINATE, LIES IN I-BEAM ANVIL!')", {number});
            if (y < -kRefusedBeyond) {
                ERROR(e, text);
                return false;
            }
            WARNING(e, text);
        }
        if (y > t + kToleratedBeyond) {
            const std::string text = rec::format1(
                "('ERROR IN CRYSTAL MODEL, CORNER ',I3,' HAS Y-COORDINATE > GASKET T, LIES IN D-BEAM ANVIL!')", {number});
            if (y > t + kRefusedBeyond) {
                ERROR(e, text);
                return false;
            }
            WARNING(e, text);
        }
    }
    return true;
}

// Number (1-based) of the first face card of an HKL model whose distance is
// below kSmallestFaceDistance; 0 when there is none.
int first_small_face_distance(const Engine& e) {
    static constexpr std::array<CardValue, 4> kinds{CardValue::Integer, CardValue::Integer, CardValue::Integer,
                                                    CardValue::Real};
    const auto& store = e.faces.FACE_STORE;
    for (std::size_t i = 0; i < store.size(); ++i) {
        std::array<double, 4> v{};
        if (read_card_values(store[i], kinds, v) == CardRead::Ok && std::fabs(v[3]) < kSmallestFaceDistance)
            return static_cast<int>(i) + 1;
    }
    return 0;
}

// A crystal of less than a cubic micrometre, or a face closer to the origin
// than half a micrometre, is almost surely given in millimetres.
void warn_if_below_a_micrometre(Engine& e) {
    const auto& m = e.model;
    if (m.XTAL_VOLUME < kSmallestVolume) {
        WARNING(e, rec::format1("('CRYSTAL VOLUME ',E10.3,' CUBIC MICRONS IS BELOW 1: DISTANCES MUST BE IN "
                                "MICROMETRES, NOT MM')",
                                {m.XTAL_VOLUME}));
        return;
    }
    if (m.MODEL_TYPE != Model::Hkl) return;
    if (const int card = first_small_face_distance(e))
        WARNING(e, rec::format1("('FACE CARD NO. ',I2,' GIVES A DISTANCE BELOW 0.5 MICRON: DISTANCES MUST BE IN "
                                "MICROMETRES, NOT MM')",
                                {static_cast<long long>(card)}));
}

}  // namespace

std::string BUILD_MODEL(Engine& e) {
    auto& m = e.model;
    e.flags.IMODEL = 0;
    try {
        build_geometry(e);
    } catch (const ModelRefused& refused) {
        return refused.what();
    }
    if (e.flags.IABORT == 1) return {};
    // every transmission is a volume average: the integrals divide by the volume
    if (m.MODEL_TYPE != Model::None && !(m.XTAL_VOLUME > 0.0))
        return "CRYSTAL VOLUME FROM THE INTEGRATION GRID IS NOT POSITIVE: CHECK CRYSTAL MODEL";
    if (m.MODEL_TYPE != Model::None) warn_if_below_a_micrometre(e);
    return {};
}

void CHECK_MODEL_IN_CELL(Engine& e) {
    const auto& m = e.model;
    e.flags.IMODEL = 0;
    if (m.IGASKET == 1 && m.MODEL_TYPE != Model::FilledGasket) {
        if (!corners_between_anvils(e)) return;
        // seen along the cell axis, every corner must lie inside the gasket hole
        e.refl.COSP = {0.0, 1.0, 0.0};
        e.refl.COSD = {0.0, 1.0, 0.0};
        int ishad = 1;
        CHECK_SHADOW(e, ishad);
        if (e.flags.IABORT == 1) return;
        if (ishad != 1) {
            ERROR(e, "CRYSTAL MODEL DOES NOT FIT INTO GASKET HOLE");
            return;
        }
    }
    e.flags.IMODEL = 1;
}

}  // namespace kolvex
