// Placeholders of the experiment-file routines until they are built: the
// reset restores the records' defaults, the writer and the reader do nothing.
#include "expfile/expfile.h"

namespace kolvex::gui {

void RESET_EXPERIMENT(Editor& ed) {
    ed.TITLE.clear();
    ed.EXPERIMENT_RECORD = ExperimentRecord{};
    ed.DAC_RECORD = DacRecord{};
}

void WRITE_EXPERIMENT_FILE(Editor&, const std::optional<std::string>&) {}

void READ_EXPERIMENT_FILE(Editor& ed) { ed.state.EDIT_ERROR = edit_error::none; }

}  // namespace kolvex::gui
