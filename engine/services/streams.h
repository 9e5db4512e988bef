// The engine's open files: what the stream numbers of the Files group stand
// for, and the small helpers that read, write and rewind them.
#pragma once

#include <cstdio>
#include <fstream>
#include <istream>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "asa_file.h"
#include "fixed_format.h"
#include "include/state.h"

namespace kolvex {

struct HeldMessage;   // services/messages.h

// An output file written under a temporary name in its own directory and
// renamed over its real name only when the run ends without a fatal error,
// so that a run that fails or is killed leaves the previous complete file.
struct StagedOutput {
    std::string target;   // the real name, symbolic links followed
    std::string temp;     // where the records go meanwhile
    bool whole = false;   // closed with every record stored
    bool direct = false;  // a device or pipe, written under its own name
    int lock_fd = -1;     // holds the lock that tells the temporary file of a run at work
};

struct Streams {
    std::ifstream exp;        // IEXP: experiment file, read only
    rec::AsaFile prt;         // IPRT: print file, appended to
    std::ifstream inp;        // IINP: input reflection file, read only
    std::FILE* out = nullptr; // IOUT: output reflection file, no carriage control
    rec::AsaFile grid;        // stream 15: KOLVEX_GRID.LST
    rec::AsaFile errlog;      // IERRLOG: kolvex_error.log, open only while a block is written

    // Run-control state of the frame (lock file and error log).
    std::string lock_path;        // remembered when the lock is taken, used at close-down
    int lock_fd = -1;             // open on the lock file, holding its flock for the whole run
    bool unreadable_lock_told = false;   // a lock file that could not be read was reported at the end of the run
    int lock_errno = 0;           // why the lock could not be taken
    int unlock_errno = 0;         // why the lock file could not be read or removed at the end (0: it was gone)
    bool unlock_unreadable = false;   // ... it could not be read
    std::string errlog_path;      // fixed when the log is first created
    int errlog_calls = 0;         // messages that have reached the log
    long long inp_lines = 0;      // lines of the input reflection file read in this pass
    long long exp_lines = 0;      // lines of the experiment file read so far
    std::vector<StagedOutput> staged;   // output, scale-factor and CIF files of the run
    int warnings = 0;             // warnings raised in this run
    bool errlog_failed = false;   // a message could not be written to the log
    bool prt_failed = false;      // a record could not be written to the print file
    int out_errno = 0;            // the system's error number of the output file's first failed write
    bool grid_unmade = false;     // KOLVEX_GRID.LST was asked for and could not be made: an earlier one goes
    std::vector<HeldMessage>* held = nullptr;   // messages are held here (HoldMessages)
    std::vector<HeldMessage>* deferred_boxes = nullptr;   // boxes wait here while commit locks are held

    // A run stopped by a signal is wound up by another thread (run/stop_signals.h),
    // which reads the lock's path, the staged outputs and the error log's state
    // only while it holds this guard; the run changes them only while it holds it.
    std::mutex frame_guard;
    bool configured = false;      // the configuration has been read: FNAME changes no more
    bool committed = false;       // the outputs have taken their real names

    Streams() = default;
    Streams(const Streams&) = delete;
    Streams& operator=(const Streams&) = delete;
    ~Streams();
};

// Writes the records of a layout to the print file (when it is open). A
// failed write is remembered; the close-down reports it.
void print(Engine& e, std::string_view layout, const std::vector<rec::Value>& values = {});
// Writes one record, already formatted, to the print file (when it is open).
void print_record(Engine& e, std::string_view record);

// One line of a fixed-column text file, read without trusting its length:
// at most `width` characters are kept, and what lies beyond is only looked
// at, so that a line of any length costs no more memory than `width`.
struct BoundedLine {
    enum class Status { Line, End, Failed };
    Status status = Status::End;
    std::string text;          // the line without its line end (a CR before the LF removed)
    bool text_beyond = false;  // characters other than `blanks` followed column `width`
    bool inner_cr = false;     // a carriage return inside the kept text, with text after it
    std::string failure;       // why the stream failed (Failed only)
};

// Reads the next line of `in`. End only at the end of the file; any other
// failure of the stream (an I/O error, no memory) is Failed, never End.
BoundedLine read_bounded_line(std::istream& in, std::size_t width, std::string_view blanks = " \r");

// Skips a UTF-8 byte-order mark (the bytes EF BB BF) at the reading position:
// some editors put one at the start of a text file, and read as text it would
// spoil the keyword or the first field of the first line. Any other bytes are
// left to be read.
void skip_byte_order_mark(std::istream& in);

// Writes one record (a line end is added) to the output reflection file.
// False when the file is not open or the write failed.
bool write_output(Engine& e, std::string_view record);

// Remembers why a write to the output reflection file failed (the first
// error number is kept; 0 is not an error number).
void note_output_error(Engine& e, int err);

// Empties the output reflection file and starts it again at its beginning
// (a new pass over the reflections after rescaling). False on failure.
bool rewind_output(Engine& e);

// The output reflection file is a pipe or a device (written directly, not
// a file): it cannot be emptied and started again.
bool output_is_stream(const Engine& e);

// Starts reading the input reflection file again at its beginning.
bool rewind_input(Engine& e);

}  // namespace kolvex
