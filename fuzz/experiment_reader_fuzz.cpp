// Fuzz target: an experiment file read and checked, and the crystal model
// and integration grid built from it, with the print file written.
#include "fuzz_support.h"
#include "include/routines.h"
#include "run/frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace kolvex;
    Engine* e = &fuzz::quiet_engine();
    e->files.FNAME[0] = "run.exp";
    fuzz::InputText text(e->io->exp, data, size);
    e->io->prt.open("/dev/null", rec::AsaFile::Mode::Append);
    e->files.IOPEN = {1, 1, 0, 0};
    READ_CRYSTAL_DATA(*e);
    if (e->flags.IABORT == 1) return 0;
    PRE_PROCESS(*e);
    BUILD_MODEL(*e);
    return 0;
}
