// The engine's open files: what the stream numbers of the Files group stand for.
#pragma once

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "asa_file.h"
#include "fixed_format.h"
#include "include/state.h"

namespace kolvex {

struct Streams {
    std::ifstream exp;        // IEXP: experiment file, read only
    rec::AsaFile prt;         // IPRT: print file, appended to
    std::ifstream inp;        // IINP: input reflection file, read only
    std::FILE* out = nullptr; // IOUT: output reflection file, no carriage control
    rec::AsaFile grid;        // stream 15: KOLVEX_GRID.LST
    ~Streams() { if (out) std::fclose(out); }
};

// Writes the records of a layout to the print file (when it is open).
void print(Engine& e, std::string_view layout, const std::vector<rec::Value>& values = {});

}  // namespace kolvex
