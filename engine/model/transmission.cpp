// The crystal routines of one reflection: each integrates its model over the
// grid for the current beams, fills the reflection's factors and reports the
// messages of the gasket and medium paths.
#include "model/transmission.h"

#include "include/routines.h"
#include "services/messages.h"
#include "services/streams.h"

namespace kolvex {

namespace {

BeamPair current_beams(const Engine& e) { return {e.refl.COSP, e.refl.COSD}; }

void store(Engine& e, const CrystalFactors& f) {
    Reflection& r = e.refl;
    r.TXTL = f.TXTL;
    r.TXTL_DMU = f.TXTL_DMU;
    r.TGAS = f.TGAS;
    r.TMED = f.TMED;
    r.IFACTOR = f.IFACTOR;
    r.TOTAL_SCALE = f.TOTAL_SCALE;
    r.DIST_I = f.DIST_I;
    r.DIST_D = f.DIST_D;
    r.GPATH_I = f.GPATH_I;
    r.GPATH_D = f.GPATH_D;
}

std::string fault_text(const GasketFault& f) {
    const std::vector<rec::Value> v{f.x[0], f.x[1], f.x[2], f.xtest_y, (long long)f.increment};
    if (f.incident)
        return rec::format1("('FAULT IN GASKETABS, I-BEAM ','X = ',3F10.4,' XTEST(2) = ',F10.4,' INCR = ',I2)", v);
    return rec::format1("(' ***FAULT IN GASKETABS, D-BEAM, ','X = ',3F10.4,' XTEST(2) = ',F10.4,' INCR = ',I2)", v);
}

// Messages in the order the points met them; a fault ends the run.
void report(Engine& e, const CrystalFactors& f) {
    for (double path : f.negative_medium_paths)
        print(e, "(' ******WARNING: NEXT REFLECTION HAS PATH',' IN PRESSURE MEDIUM CALCULATED AS ',F6.1,' MICRONS')",
              {path});
    if (f.fault) ERROR(e, fault_text(*f.fault));
}

// Paths in the medium are measured to the gasket faces: without a gasket
// card there are none, and the medium factor is left out.
void warn_medium_without_gasket(Engine& e) {
    if (e.dac.IMUMEDIA != 1 || e.model.IGASKET == 1 || e.dac.IMEDIAWARN == 1) return;
    e.dac.IMEDIAWARN = 1;
    WARNING(e, " PRESSURE MEDIUM GIVEN WITHOUT A GASKET CARD: NO MEDIUM CORRECTION APPLIED");
}

}  // namespace

void KOLVEX(Engine& e) {
    warn_medium_without_gasket(e);
    const CrystalFactors f = integrate_polyhedron(e, current_beams(e));
    store(e, f);
    report(e, f);
}

void KOLVEX_FILLG(Engine& e) {
    const CrystalFactors f = integrate_filled_gasket(e, current_beams(e));
    store(e, f);
    report(e, f);
}

void KOLVEX_SPHERE(Engine& e) {
    const CrystalFactors f = integrate_sphere(e, e.refl.ANGL[0]);
    store(e, f);
    report(e, f);
}

void CHECK_SHADOW(Engine& e, int& istatus) {
    istatus = corner_shadow_status(GasketCell::of(e.dac), current_beams(e), e.model);
}

}  // namespace kolvex
