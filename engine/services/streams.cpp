// Reading, writing and rewinding the engine's data files.
#include "services/streams.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace kolvex {

// Temporary output files that were never renamed into place go with the run.
Streams::~Streams() {
    // Outputs marked direct (a device or pipe) were written under their own names, so only true
    // temporaries are unlinked; each staged lock descriptor is closed regardless.
    if (out) std::fclose(out);
    for (const StagedOutput& s : staged) {
        if (!s.temp.empty() && !s.direct) ::unlink(s.temp.c_str());
        if (s.lock_fd >= 0) ::close(s.lock_fd);
    }
    if (lock_fd >= 0) ::close(lock_fd);
}

void print(Engine& e, std::string_view layout, const std::vector<rec::Value>& values) {
    // The flag only ever gets set here, never cleared, so one failed record is still known at
    // close-down even if later writes go through.
    if (e.io->prt.is_open() && !e.io->prt.write(rec::format(layout, values))) e.io->prt_failed = true;
}

void print_record(Engine& e, std::string_view record) {
    if (e.io->prt.is_open() && !e.io->prt.write(record)) e.io->prt_failed = true;
}

BoundedLine read_bounded_line(std::istream& in, std::size_t width, std::string_view blanks) {
    BoundedLine line;
    std::streambuf* buf = in.rdbuf();
    if (!buf || !in.good()) {
        // A stream already at its end without badbit counts as End; a missing buffer or any other
        // bad state counts as Failed.
        line.status = in.eof() && !in.bad() ? BoundedLine::Status::End : BoundedLine::Status::Failed;
        if (line.status == BoundedLine::Status::Failed) line.failure = "the stream is not readable";
        return line;
    }
    bool any = false;
    try {
        // errno is cleared so that a throw leaving it at zero reports "read error" rather than an
        // older, unrelated error number.
        errno = 0;
        for (;;) {
            const int c = buf->sbumpc();
            if (c == std::char_traits<char>::eof()) {
                in.setstate(std::ios::eofbit);
                break;
            }
            any = true;
            if (c == '\n') break;
            // With width 3 and blanks " \r", the line "abc  x" keeps "abc", passes over the spaces
            // and sets text_beyond for the x.
            if (line.text.size() < width) line.text.push_back(char(c));
            else if (blanks.find(char(c)) == std::string_view::npos) line.text_beyond = true;
        }
    } catch (const std::bad_alloc&) {
        in.setstate(std::ios::badbit);
        line.status = BoundedLine::Status::Failed;
        line.failure = "out of memory";
        return line;
    } catch (const std::exception&) {
        // The file buffer reports a failed read(2) by throwing; errno tells why.
        const int err = errno;
        in.setstate(std::ios::badbit);
        line.status = BoundedLine::Status::Failed;
        line.failure = err != 0 ? std::strerror(err) : "read error";
        return line;
    }
    // An empty line "\n" still sets any and comes back as Line with empty text; only an end met
    // before any byte is End.
    if (!any) {
        line.status = BoundedLine::Status::End;
        return line;
    }
    // The CR is dropped only when it was kept: with width 3, "abc\r\n" keeps "abc", since the CR
    // lies beyond and is a blank.
    if (!line.text.empty() && line.text.back() == '\r') line.text.pop_back();
    const std::size_t cr = line.text.find('\r');
    // "ab\r  " leaves inner_cr false, because only blanks and CRs follow; "ab\rcd" sets it.
    line.inner_cr = cr != std::string::npos && line.text.find_first_not_of(" \r", cr) != std::string::npos;
    line.status = BoundedLine::Status::Line;
    return line;
}

bool write_output(Engine& e, std::string_view record) {
    std::FILE* f = e.io->out;
    if (!f) return false;
    errno = 0;
    // Success needs both the whole record and the line end written; a short fwrite counts as a
    // failure.
    const bool written = std::fwrite(record.data(), 1, record.size(), f) == record.size() && std::fputc('\n', f) != EOF;
    if (!written) note_output_error(e, errno);
    return written;
}

void note_output_error(Engine& e, int err) {
    // An err of 0 records nothing and leaves the slot free for a later real error.
    if (e.io->out_errno == 0) e.io->out_errno = err;
}

bool rewind_output(Engine& e) {
    std::FILE* f = e.io->out;
    // Buffered records are flushed first; otherwise stdio could write them after the truncation.
    if (!f || std::fflush(f) != 0) return false;
    if (ftruncate(fileno(f), 0) != 0) return false;
    std::rewind(f);
    return true;
}

bool output_is_stream(const Engine& e) {
    struct stat st {};
    // A closed file or a failed fstat yields false.
    return e.io->out && ::fstat(fileno(e.io->out), &st) == 0 && !S_ISREG(st.st_mode);
}

void skip_byte_order_mark(std::istream& in) {
    static constexpr int kMark[] = {0xEF, 0xBB, 0xBF};
    std::streambuf* buf = in.rdbuf();
    if (!buf || !in.good()) return;
    try {
        int taken = 0;
        while (taken < 3 && buf->sgetc() == kMark[taken]) {
            buf->sbumpc();
            ++taken;
        }
        if (taken == 3) return;
        while (taken-- > 0) buf->sungetc();   // not a mark: its bytes are text
    } catch (const std::exception&) {
        // a failed read: the reading of the first line meets it again and reports why
    }
}

bool rewind_input(Engine& e) {
    if (!e.io->inp.is_open()) return false;
    // The end-of-file state must be cleared first, or seekg fails on a stream read to its end.
    e.io->inp.clear();
    e.io->inp.seekg(0);
    e.io->inp_lines = 0;
    return bool(e.io->inp);
}

}  // namespace kolvex
