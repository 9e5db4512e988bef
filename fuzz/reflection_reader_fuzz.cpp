// Fuzz target: a reflection file read to its end in the four-circle listing
// layout (format 1) and in the SHELX layout with direction cosines (format 2,
// or its raw twin 3), with an orientation matrix so that every line reaches
// the beam arithmetic.
#include <cmath>

#include "fuzz_support.h"
#include "include/routines.h"

namespace {

// UB = a rotation about z times the reciprocal axes 0.1, 0.12, 0.08, as the
// reader's tests use it; UBTI = R diag(1/a*).
void orient(kolvex::Engine& e) {
    const double c = std::cos(0.6), s = std::sin(0.6);
    const double rot[3][3] = {{c, -s, 0}, {s, c, 0}, {0, 0, 1}};
    const double recip[3] = {0.1, 0.12, 0.08};
    e.cell.PARITY = {1, -1, 1, 1};
    for (int i = 0; i < 3; ++i) {
        e.cell.RECELL[i] = recip[i];
        for (int j = 0; j < 3; ++j) e.cell.UBTI[i][j] = rot[i][j] / recip[j];
    }
    e.model.SCALE = 1.0;
    e.dac.DAC_TYPE = 1;
    e.dac.PHIZERO = 30.0;
    e.dac.TPHIDAC = {{{std::sqrt(0.75), -0.5, 0}, {0.5, std::sqrt(0.75), 0}, {0, 0, 1}}};
}

void read_all(int inform, const uint8_t* data, std::size_t size) {
    kolvex::Engine* e = &kolvex::fuzz::quiet_engine();
    orient(*e);
    e->files.INFORM = inform;
    kolvex::fuzz::InputText text(e->io->inp, data, size);
    for (;;) {
        int iend = 0;
        kolvex::READ_REFLECTION(*e, iend);
        if (e->flags.IABORT == 1 || iend == 1) break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    read_all(1, data, size);
    read_all(size % 2 == 0 ? 2 : 3, data, size);
    return 0;
}
