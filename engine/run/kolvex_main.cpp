#include "run/kolvex_main.h"

namespace kolvex {

int run_engine() { return 0; }

}  // namespace kolvex
