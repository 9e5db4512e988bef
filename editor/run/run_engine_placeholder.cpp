// Placeholder of the Run dialog until it is built: nothing is run.
#include "run/run_engine.h"

namespace kolvex::gui {

void RUN_ENGINE(Editor&) {}

}  // namespace kolvex::gui
