// Warnings and fatal errors: message blocks in the print file and the error
// log, and the boxes.
//
// The error log is also the run's outcome signal to the editor: it exists
// after a run exactly when the run raised a warning or an error. A message
// that cannot be written to the log is therefore noted (errlog_failed), so
// that the exit status still tells that the run did not end cleanly.
#include "services/messages.h"

#include <exception>
#include <iostream>
#include <mutex>

#include "include/routines.h"
#include "services/boxes.h"
#include "services/streams.h"

namespace kolvex {

namespace {

constexpr const char* kWarningBlock = "(//'*****WARNING:'/5X,A//'*****PROGRAM WILL CONTINUE'/)";
constexpr const char* kErrorBlock = "(//'*****FATAL ERROR:'/5X,A//'*****PROGRAM WILL HALT'/)";

// The message as it goes into the files: trailing blanks removed, cut to 100.
std::string block_text(const std::string& text) {
    std::string t = without_trailing_blanks(text);
    if (t.size() > kMessageWidth) t.resize(kMessageWidth);
    return t;
}

void log_failure(Engine& e, const std::string& what) {
    e.io->errlog_failed = true;
    std::cerr << "kolvex: " << what << '\n';
}

// Writes the block to the print file (when open) and the error log; false
// when it did not reach the log.
bool write_block(Engine& e, const char* layout, const std::string& text) {
    std::vector<std::string> block = rec::format(layout, {block_text(text)});
    if (e.files.IOPEN[1] == 1 && !e.io->prt.write(block)) e.io->prt_failed = true;

    // A run stopped by a signal finds the log whole, and adds its own block after this one.
    const std::lock_guard<std::mutex> guard(e.io->frame_guard);
    OPEN_ERROR_LOG(e);
    rec::AsaFile& log = e.io->errlog;
    if (!log.is_open()) return false;
    bool written = log.write(block);
    written = log.flush() && written;
    log.close();
    if (!written) log_failure(e, "cannot write the error log " + e.io->errlog_path);
    return written;
}

// A message that the error log could not store is told on standard error,
// whole, unless it goes there anyway: a box without a display, or a fatal
// error with RUN 0.
void tell_unstored(Engine& e, const char* kind, const std::string& text, bool on_stderr_anyway) {
    if (on_stderr_anyway || (e.files.IRUN == 1 && !display_available())) return;
    std::cerr << "kolvex: " << kind << ": " << without_trailing_blanks(text) << '\n';
    std::cerr.flush();
}

// The box of a message, now or, under a BoxesAfterLocks, once the locks are let go.
void box(Engine& e, bool fatal, const std::string& text) {
    if (e.io->deferred_boxes) e.io->deferred_boxes->push_back({fatal, text});
    else if (fatal) ERRORBOX(e, text);
    else WARNINGBOX(e, text);
}

}  // namespace

void OPEN_ERROR_LOG(Engine& e) {
    Streams& io = *e.io;
    if (e.engine_dir.empty()) {
        log_failure(e, "no engine directory: the error log cannot be located");
        return;
    }
    if (io.errlog_calls == 0) {
        // The first message of the run creates the log with the banner.
        io.errlog_path = e.engine_dir + kErrorLogName;
        if (!io.errlog.open(io.errlog_path, rec::AsaFile::Mode::Replace)) {
            log_failure(e, "cannot create the error log " + io.errlog_path);
            return;
        }
        WRITE_HEADER(e, io.errlog);
    } else if (!io.errlog.open(io.errlog_path, rec::AsaFile::Mode::Append)) {
        log_failure(e, "cannot open the error log " + io.errlog_path);
        return;
    }
    ++io.errlog_calls;
}

void WARNING(Engine& e, const std::string& text, const std::function<void()>& written) {
    if (e.io->held) {
        e.io->held->push_back({false, text});
        if (written) written();
        return;
    }
    if (!write_block(e, kWarningBlock, text)) tell_unstored(e, "WARNING", text, false);
    ++e.io->warnings;
    if (written) written();
    if (e.files.IRUN == 1) box(e, false, text);
}

void ERROR(Engine& e, const std::string& text) {
    if (e.io->held) {
        e.io->held->push_back({true, text});
        return;
    }
    if (!write_block(e, kErrorBlock, text)) tell_unstored(e, "FATAL ERROR", text, e.files.IRUN != 1);
    e.flags.IABORT = 1;
    if (e.files.IRUN == 1) {
        box(e, true, text);
    } else {
        // no box: the exit status alone would not say why the run stopped
        std::cerr << "kolvex: FATAL ERROR: " << without_trailing_blanks(text) << '\n';
        std::cerr.flush();
    }
}

HoldMessages::HoldMessages(Engine& e, std::vector<HeldMessage>& into) : e_(e), before_(e.io->held) {
    e.io->held = &into;
}

HoldMessages::~HoldMessages() { e_.io->held = before_; }

BoxesAfterLocks::BoxesAfterLocks(Engine& e) : e_(e), before_(e.io->deferred_boxes) {
    e.io->deferred_boxes = &boxes_;
}

BoxesAfterLocks::~BoxesAfterLocks() {
    e_.io->deferred_boxes = before_;
    try {
        for (const HeldMessage& m : boxes_) box(e_, m.fatal, m.text);
    } catch (const std::exception& x) {
        std::cerr << "kolvex: a message box could not be shown: " << x.what() << '\n';
    }
}

void give_held(Engine& e, const std::vector<HeldMessage>& held) {
    for (const HeldMessage& m : held) {
        if (m.fatal) ERROR(e, m.text);
        else WARNING(e, m.text);
    }
}

void SUMMARISE_WARNINGS(Engine& e) {
    const int n = e.io->warnings;
    if (n == 0 || (e.files.IRUN == 1 && display_available())) return;
    const std::string log = e.io->errlog_path.empty() ? std::string(kErrorLogName) : e.io->errlog_path;
    std::cerr << "kolvex: " << n << (n == 1 ? " warning" : " warnings");
    // A log that could not be written holds nothing to see.
    if (e.io->errlog_failed) std::cerr << "; the error log " << log << " could not be written\n";
    else std::cerr << ", see " << log << '\n';
    std::cerr.flush();
}

std::string without_trailing_blanks(const std::string& text) {
    const auto end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

}  // namespace kolvex
