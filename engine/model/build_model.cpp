// Construction of the crystal model at start-up: faces, corners and grid of the
// chosen model, and the fit of the crystal between the anvils and inside the
// gasket hole of a diamond-anvil cell.
#include "fixed_format.h"
#include "include/codes.h"
#include "include/routines.h"
#include "model/crystal_model.h"
#include "services/messages.h"

namespace kolvex {

namespace {

// Corners this far (micrometres) beyond an anvil face pass as rounding of the
// model; up to kRefusedBeyond they draw a warning, further out the model is refused.
constexpr double kToleratedBeyond = 1.0;
constexpr double kRefusedBeyond = 5.0;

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

}  // namespace

std::string BUILD_MODEL(Engine& e) {
    auto& m = e.model;
    e.flags.IMODEL = 0;
    try {
        build_geometry(e);
    } catch (const ModelRefused& refused) {
        return refused.text;
    }
    if (e.flags.IABORT == 1) return {};
    // every transmission is a volume average: the integrals divide by the volume
    if (m.MODEL_TYPE != Model::None && !(m.XTAL_VOLUME > 0.0))
        return "CRYSTAL VOLUME FROM THE INTEGRATION GRID IS NOT POSITIVE: CHECK CRYSTAL MODEL";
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
