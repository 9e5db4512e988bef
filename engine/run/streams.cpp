/*
 * Formats a layout's records and writes them to the print file, doing nothing while it is closed.
 */
#include "run/streams.h"

namespace kolvex {

void print(Engine& e, std::string_view layout, const std::vector<rec::Value>& values) {
    if (e.io->prt.is_open()) e.io->prt.write(rec::format(layout, values));
}

}  // namespace kolvex
