// The engine's open files: what the stream numbers of the Files group stand
// for, and the small helpers that read, write and rewind them.
#pragma once

#include <cstdio>
#include <fstream>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "asa_file.h"
#include "fixed_format.h"
#include "include/state.h"

namespace kolvex {

struct HeldMessage;   // services/messages.h

struct Streams {
    std::ifstream exp;        // IEXP: experiment file, read only
    rec::AsaFile prt;         // IPRT: print file, appended to
    std::ifstream inp;        // IINP: input reflection file, read only
    std::FILE* out = nullptr; // IOUT: output reflection file, no carriage control
    rec::AsaFile grid;        // stream 15: KOLVEX_GRID.LST
    rec::AsaFile errlog;      // IERRLOG: kolvex_error.log, open only while a block is written

    // Run-control state of the frame (lock file and error log).
    std::string lock_path;        // remembered when the lock is taken, used at close-down
    std::string errlog_path;      // fixed when the log is first created
    int errlog_calls = 0;         // messages that have reached the log
    int warnings = 0;             // warnings raised in this run
    bool errlog_failed = false;   // a message could not be written to the log
    bool prt_failed = false;      // a record could not be written to the print file
    std::vector<HeldMessage>* held = nullptr;   // messages are held here (HoldMessages)

    Streams() = default;
    Streams(const Streams&) = delete;
    Streams& operator=(const Streams&) = delete;
    ~Streams() { if (out) std::fclose(out); }
};

// Writes the records of a layout to the print file (when it is open). A
// failed write is remembered; the close-down reports it.
void print(Engine& e, std::string_view layout, const std::vector<rec::Value>& values = {});

// Reads the next line of a text file into `line`, without its line end; the
// carriage return of a line written on Windows is removed as well, so that
// column rules see the same record on every platform. False at end of file.
bool read_record(std::istream& in, std::string& line);

// Writes one record (a line end is added) to the output reflection file.
// False when the file is not open or the write failed.
bool write_output(Engine& e, std::string_view record);

// Empties the output reflection file and starts it again at its beginning
// (a new pass over the reflections after rescaling). False on failure.
bool rewind_output(Engine& e);

// Starts reading the input reflection file again at its beginning.
bool rewind_input(Engine& e);

}  // namespace kolvex
