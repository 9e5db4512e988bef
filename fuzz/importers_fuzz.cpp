// Fuzz target: the importers of the diffractometer makers' files, each of
// them given every input (Bruker p4p, Varn sum and crs, Rigaku cif_od).
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "import/importers.h"
#include "kit/headless_kit.h"
#include "shell/editor.h"

namespace {
template <class Import>
void import_with(const Import& import) {
    kolvex::gui::HeadlessKit kit;
    kolvex::gui::Editor ed{kit};
    import(ed);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace kolvex::gui;
    const std::string file = kolvex::fuzz::write_input("instrument.dat", data, size);
    import_with([&](Editor& ed) { IMPORT_BRUKER_P4P(ed, file); });
    import_with([&](Editor& ed) { IMPORT_VARN_SUM(ed, file); });
    import_with([&](Editor& ed) { IMPORT_VARN_CRS(ed, file); });
    import_with([&](Editor& ed) { IMPORT_CIF_OD(ed, file); });
    return 0;
}
