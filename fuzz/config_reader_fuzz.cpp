// Fuzz target: the configuration file kolvex_config.dat, read and its
// format codes repaired as the main program does.
#include "fuzz_support.h"
#include "run/config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace kolvex;
    Engine* e = &fuzz::quiet_engine();
    fuzz::write_input(kConfigName, data, size);
    int ierr = 0;
    std::string why;
    READ_CONFIG_FILE(*e, ierr, &why);
    e->files.IRUN = 1;   // whatever RUN said: the messages go to the quiet boxes
    if (ierr == 3 || ierr == 4) FIX_FILEFORMAT(*e, ierr);
    return 0;
}
