// The engine program: one absorption-correction run, driven by the
// configuration file in the program's own directory.
#include "run/kolvex_main.h"

int main() { return kolvex::run_engine(); }
