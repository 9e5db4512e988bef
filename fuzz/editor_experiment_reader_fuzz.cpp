// Fuzz target: the editor's experiment-file reader, on the headless window
// kit, filling the records a page would show.
#include <cstddef>
#include <cstdint>

#include "expfile/expfile.h"
#include "fuzz_support.h"
#include "kit/headless_kit.h"
#include "shell/editor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace kolvex::gui;
    HeadlessKit kit;
    Editor ed{kit};
    ed.state.CURRENT_EXP_FILE = kolvex::fuzz::write_input("editor.exp", data, size);
    READ_EXPERIMENT_FILE(ed);
    return 0;
}
