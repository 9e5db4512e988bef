// Reflection input: the integration listing with diffractometer angles
// (format 1) and SHELX hkl lines with direction cosines (formats 2 and 3),
// turned into the incident and diffracted beam directions in the Busing &
// Levy (1967) phi-axis frame, or the diamond-anvil cell's frame.
#include <algorithm>
#include <cmath>
#include <istream>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "include/codes.h"
#include "include/degrees.h"
#include "include/routines.h"
#include "services/message_text.h"
#include "services/messages.h"
#include "services/streams.h"

namespace kolvex {

namespace {

constexpr std::size_t kLineLength = 256;      // record of formats 2 and 3; columns after 80 + 4N are not used
constexpr std::size_t kListingColumns = 80;   // format 1: its layout ends in column 79
constexpr double kMissingCosines = 0.001;   // sum of squares of six cosines that are all absent
constexpr double kPhizeroNegligible = 0.1;  // degrees

double arccos(double c) { return std::acos(std::clamp(c, -1.0, 1.0)); }

// A first line that begins with a UTF-16 byte-order mark, or holds a NUL
// byte, is not text: a file saved as UTF-16 (with or without the mark) has a
// NUL beside every character, and a binary file has them too. Read as it
// stands, its lines seem twice as long as they are.
bool plain_text(const std::string& first_line) {
    return first_line.rfind("\xFF\xFE", 0) != 0 && first_line.rfind("\xFE\xFF", 0) != 0 &&
           first_line.find('\0') == std::string::npos;
}

// The next line of the input reflection file, or nothing at the end of the
// data. A line the reader cannot take whole is a fatal error (failed set):
// a failed read, which must never pass for the end of the file, and text
// beyond the columns of the format's record, which would be lost unseen
// (a file whose lines end in a carriage return alone reads as one long line).
std::optional<std::string> next_line(Engine& e, std::size_t width, bool& failed) {
    Streams& io = *e.io;
    if (io.inp_lines == 0) skip_byte_order_mark(io.inp);   // the first line of a pass
    BoundedLine line = read_bounded_line(io.inp, width);
    if (line.status == BoundedLine::Status::End) return std::nullopt;
    const std::string n = std::to_string(io.inp_lines + 1);
    if (line.status == BoundedLine::Status::Failed) {
        ERROR(e, "READ ERROR IN THE REFLECTION FILE AT LINE " + n + ": " + line.failure);
        failed = true;
        return std::nullopt;
    }
    ++io.inp_lines;
    if (io.inp_lines == 1 && !plain_text(line.text)) {
        ERROR(e, naming("REFLECTION FILE IS NOT PLAIN TEXT (A UTF-16 OR BINARY FILE): ", e.files.FNAME[2],
                        ": SAVE IT AS PLAIN TEXT (ASCII OR UTF-8)"));
        failed = true;
        return std::nullopt;
    }
    if (line.text_beyond) {
        ERROR(e, "LINE " + n + " OF THE REFLECTION FILE HAS TEXT BEYOND COLUMN " + std::to_string(width) +
                     " (LINES ENDED BY CARRIAGE RETURNS ONLY?)");
        failed = true;
        return std::nullopt;
    }
    if (line.inner_cr) {
        ERROR(e, "LINE " + n + " OF THE REFLECTION FILE HOLDS A CARRIAGE RETURN WITH TEXT AFTER IT");
        failed = true;
        return std::nullopt;
    }
    return std::move(line.text);
}

bool is_blank(const std::string& line) { return line.find_first_not_of(' ') == std::string::npos; }

// A blank line ends the data. Lines with text after it were not read: the
// user is told how many, since a stray blank line would otherwise cut the
// data short without a word.
void count_lines_after_blank(Engine& e, bool& failed) {
    const long long blank_line = e.io->inp_lines;
    long long unread = 0;
    for (;;) {
        BoundedLine line = read_bounded_line(e.io->inp, 0);
        if (line.status == BoundedLine::Status::End) break;
        if (line.status == BoundedLine::Status::Failed) {
            ERROR(e, "READ ERROR IN THE REFLECTION FILE AT LINE " + std::to_string(e.io->inp_lines + 1) + ": " +
                         line.failure);
            failed = true;
            return;
        }
        ++e.io->inp_lines;
        if (line.text_beyond) ++unread;
    }
    if (unread > 0)
        WARNING(e, "BLANK LINE " + std::to_string(blank_line) + " ENDS THE REFLECTION DATA: " +
                       std::to_string(unread) + " LINES WITH TEXT AFTER IT WERE NOT READ");
}

// A line that the input format in use cannot read: the message goes on to
// name that format, the line (cut to the room the message leaves) and the
// formats there are. A wrong INFORM is the likeliest cause; the print file,
// which keeps only the start of a message, still shows the format and the
// start of the line.
// A fatal error that quotes the line between `before` and `after`, cut to
// the room the rest of the message leaves.
void quoting_error(Engine& e, const std::string& head, const std::string& before, const std::string& line,
                   const std::string& after) {
    const std::size_t used = head.size() + before.size() + after.size();
    ERROR(e, head + before + quoted_line(line, used < kMessageLength ? kMessageLength - used : 0) + after);
}

void format_error(Engine& e, const std::string& head, const std::string& line) {
    quoting_error(e, head, " - INFORM " + std::to_string(e.files.INFORM) + ", LINE '", line,
                  std::string("' (VALID: ") + InputFormat::kChoices + ")");
}

// A line whose fields are those of the format in use, one of them left
// unfilled: the message names the field and quotes the line.
void field_error(Engine& e, const std::string& head, const std::string& line) {
    quoting_error(e, head, " - LINE '", line, "'");
}

void read_error(Engine& e, const std::string& line) {
    format_error(e, rec::format1("('ERROR READING REFLECTION FILE AFTER REFLECTION NO.',I5)", {(long long)e.refl.NSEQ}),
                 line);
}

// A field of the fixed layout that the line does not fill: blank, or cut off
// by the end of the line. Read as it stands, a blank field is 0 and a cut one
// keeps only its first digits: in either case a wrong number passes unseen.
enum class FieldGap { None, Blank, CutOff };

// The field in columns [first, first + width) (1-based) of `line`, the line
// as read, without the blanks a padded copy would add.
FieldGap field_gap(const std::string& line, std::size_t first, std::size_t width) {
    const std::size_t from = first - 1, end = from + width;
    if (line.size() <= from) return FieldGap::Blank;
    const std::string_view held = std::string_view(line).substr(from, width);
    if (held.find_first_not_of(' ') == std::string_view::npos) return FieldGap::Blank;
    // Text that ends before the field does, in a right-aligned number, is its start.
    return line.size() < end ? FieldGap::CutOff : FieldGap::None;
}

const char* gap_words(FieldGap gap) { return gap == FieldGap::Blank ? "MISSING" : "CUT OFF"; }

// A line of the reflection file, in the words of every message about one of its fields.
std::string on_line(long long line_number) {
    return "ON LINE " + std::to_string(line_number) + " OF THE REFLECTION FILE";
}

// ---- format 1: integration listing with angles -------------------------

// The four angle fields of the listing: a blank one would be read as 0 degrees.
struct AngleField {
    const char* name;
    std::size_t first, width;
};
constexpr AngleField kAngleFields[] = {{"2THETA", 10, 8}, {"OMEGA", 18, 8}, {"CHI", 26, 8}, {"PHI", 34, 8}};

// False, after a fatal error naming the angle and the line, when one of the
// four angles is blank or cut off.
bool angles_whole(Engine& e, const std::string& line, long long line_number) {
    for (const AngleField& a : kAngleFields) {
        const FieldGap gap = field_gap(line, a.first, a.width);
        if (gap == FieldGap::None) continue;
        const Reflection& r = e.refl;
        field_error(e,
                    rec::format1("('ANGLE ',A,' (COLUMNS ',I2,'-',I2,') ',A,' ',A,', HKL = ',3I5)",
                                 {std::string(a.name), (long long)a.first, (long long)(a.first + a.width - 1),
                                  std::string(gap_words(gap)), on_line(line_number), (long long)r.IH[0],
                                  (long long)r.IH[1], (long long)r.IH[2]}),
                    line);
        return false;
    }
    return true;
}

// Both beams from 2theta, omega, chi, phi (degrees, parity applied); unit
// vectors by construction.
void beams_from_angles(Reflection& r) {
    const double a = (r.ANGL[0] / 2 + r.ANGL[1]) * kRadPerDeg8;
    const double b = (r.ANGL[0] / 2 - r.ANGL[1]) * kRadPerDeg8;
    const double chi = r.ANGL[2] * kRadPerDeg8, phi = r.ANGL[3] * kRadPerDeg8;
    r.COSP = {std::sin(a) * std::cos(chi) * std::cos(phi) + std::cos(a) * std::sin(phi),
              std::sin(a) * std::cos(chi) * std::sin(phi) - std::cos(a) * std::cos(phi), std::sin(a) * std::sin(chi)};
    r.COSD = {std::sin(b) * std::cos(chi) * std::cos(phi) - std::cos(b) * std::sin(phi),
              std::sin(b) * std::cos(chi) * std::sin(phi) + std::cos(b) * std::cos(phi), std::sin(b) * std::sin(chi)};
}

// Returns false at the end of the data.
bool read_listing_line(Engine& e, bool& failed) {
    Reflection& r = e.refl;
    const auto line = next_line(e, kListingColumns, failed);
    if (!line) return false;
    const long long line_number = e.io->inp_lines;
    if (is_blank(*line)) {
        count_lines_after_blank(e, failed);
        return false;
    }
    const rec::ReadResult rd = rec::read("(3I3,2F8.4,2F8.3,F12.3,F8.3,F7.0,2X,6A1,I3)", *line);
    if (!rd.ok) {
        read_error(e, *line);
        failed = true;
        return true;
    }
    const auto& f = rd.fields;
    for (int i = 0; i < 3; ++i) r.IH[i] = int(f[i].i);
    for (int i = 0; i < 4; ++i) r.ANGL[i] = f[3 + i].f;
    r.FSQ_IN = f[7].f;
    r.SIGFSQ_IN = f[8].f;
    const double number = f[9].f;   // 10 x reflection number + standard digit
    // The reflection number must fit an integer before it is converted.
    if (!(std::fabs(0.1 * number + 0.01) < double(std::numeric_limits<int>::max()))) {
        read_error(e, *line);
        failed = true;
        return true;
    }
    for (int i = 0; i < 6; ++i) r.FLAGS_IN[i] = f[10 + i].text.empty() ? ' ' : f[10 + i].text[0];
    const long long continuation = f[16].i;

    const int nseq = int(0.1 * number + 0.01);
    for (long long n = 0; n < continuation; ++n) {
        if (!next_line(e, kLineLength, failed)) {
            if (failed) return true;
            // the file ends where continuation lines were announced: keep the reflection
            WARNING(e, rec::format1("(' END OF REFLECTION FILE INSIDE THE CONTINUATION LINES OF REFLECTION NO.',I5)",
                                    {(long long)nseq}));
            break;
        }
    }
    if (r.IH[0] == 0 && r.IH[1] == 0 && r.IH[2] == 0) return false;
    // A reflection the run drops unread needs no angles: a blank one is harmless there.
    if (!dropped_as_rejected(e, r) && !angles_whole(e, *line, line_number)) {
        failed = true;
        return true;
    }

    r.NSEQ = nseq;
    r.IBATCH = r.NSEQ;
    r.ISTD = int(number - 10.0 * r.NSEQ + 0.1);   // in double: 10 x a large reflection number overflows an int
    for (int i = 0; i < 4; ++i) r.ANGL[i] = e.cell.PARITY[i] * r.ANGL[i];
    beams_from_angles(r);
    return true;
}

// ---- formats 2 and 3: SHELX hkl with direction cosines -----------------

// Column (1-based) of a character, 0 when absent.
std::size_t column_of(std::size_t index) { return index == std::string::npos ? 0 : index + 1; }

// The number of satellite indices as the line's own spacing shows it: the
// last index ends in column 12, 16, 20 or 24 before the blank or sign that
// precedes the first real number (the F^2). Empty when the scan finds no index
// end.
std::optional<int> scanned_index_count(const std::string& line, std::size_t point_col) {
    std::size_t p = 0;
    for (std::size_t c = 1; c <= point_col; ++c)
        if (line[c - 1] == ' ' || line[c - 1] == '-') p = c;
    if (p == 0) return std::nullopt;
    long k = long(p) - 1;
    while (k >= 12 && line[k - 1] == ' ') --k;
    if (k < 12) return std::nullopt;
    return int(k / 4 - 3);
}

// The count that puts the first decimal point of the line where an F8.2
// intensity after 3 + N index fields has it (column 18 + 4N).
std::optional<int> layout_index_count(std::size_t point_col) {
    if (point_col < 18 || (point_col - 18) % 4 != 0) return std::nullopt;
    const int n = int(point_col - 18) / 4;
    if (n > 3) return std::nullopt;
    return n;
}

// Satellite index count of the line: the scan where it leaves a count of 0-3
// whose intensity field holds the line's first decimal point; otherwise (an
// intensity that fills its field leaves no blank before it) the count the
// fixed layout gives; otherwise the previous line's.
std::optional<int> index_count(const std::string& line, std::optional<int> previous) {
    const std::size_t point_col = column_of(line.find('.'));
    if (point_col > 0) {
        const auto scanned = scanned_index_count(line, point_col);
        if (scanned && *scanned >= 0 && *scanned <= 3) {
            const std::size_t first = 13 + 4 * std::size_t(*scanned);
            if (point_col >= first && point_col <= first + 7) return scanned;
        }
        if (const auto fixed = layout_index_count(point_col)) return fixed;
    }
    return previous;
}

// F^2 and sigma where a line with `count` satellite indices has them: an
// unreadable number there (a NaN, a letter) also moves the first decimal
// point that the satellite count is taken from, and must be named as what it is.
bool intensities_unreadable(const std::string& line, int count) {
    const std::size_t start = 12 + 4 * std::size_t(std::clamp(count, 0, 3));
    return !rec::read("(F8.0,F8.0)", std::string_view(line).substr(start)).ok;
}

void unreadable_number(Engine& e, const std::string& line) {
    format_error(e, rec::format1("('ERROR READING',I5,'TH LINE OF DATAFILE: UNREADABLE NUMBER')", {(long long)e.refl.NSEQ}),
                 line);
}

// False, after a fatal error naming the cosine and the line, when one of the
// six direction-cosine fields (after the index fields, which end in column
// `start`) is blank or cut off. An explicit 0.00000 is a cosine.
bool cosines_whole(Engine& e, const std::string& line, std::size_t start) {
    constexpr std::size_t kFirstCosine = 21, kCosineWidth = 8;   // after F^2, sigma and the batch
    for (std::size_t i = 0; i < 6; ++i) {
        const std::size_t first = start + kFirstCosine + i * kCosineWidth;
        const FieldGap gap = field_gap(line, first, kCosineWidth);
        if (gap == FieldGap::None) continue;
        const Reflection& r = e.refl;
        field_error(e,
                    rec::format1("('DIRN COSINE ',I1,' (COLUMNS ',I2,'-',I2,') ',A,' ',A,', HKL = ',3I5)",
                                 {(long long)(i + 1), (long long)first, (long long)(first + kCosineWidth - 1),
                                  std::string(gap_words(gap)), on_line(e.io->inp_lines), (long long)r.IH[0], (long long)r.IH[1],
                                  (long long)r.IH[2]}),
                    line);
        return false;
    }
    return true;
}

bool all_zero(const std::array<int, 3>& v) { return v[0] == 0 && v[1] == 0 && v[2] == 0; }

// Returns false at the end of the data.
bool read_hkl_line(Engine& e, bool& failed) {
    Reflection& r = e.refl;
    const auto read = next_line(e, kLineLength, failed);
    if (!read) return false;
    const std::string& line = *read;
    if (is_blank(line)) {   // a blank line ends the data
        count_lines_after_blank(e, failed);
        return false;
    }
    const std::string padded = line + std::string(kLineLength - line.size(), ' ');
    r.NSEQ = r.NSEQ + 1;

    // satellite count, the same on every line of a pass
    const std::optional<int> previous = r.NSEQ > 1 ? std::optional<int>(r.NINDEX) : std::nullopt;
    const std::optional<int> count = index_count(padded, previous);
    if (!count && previous && intensities_unreadable(padded, *previous)) {
        unreadable_number(e, line);
        failed = true;
        return true;
    }
    if (!count) {
        format_error(e, rec::format1("('ERROR READING',I5,'TH LINE OF DATAFILE: FORMAT OF INDICES WRONG')",
                                     {(long long)r.NSEQ}),
                     line);
        failed = true;
        return true;
    }
    const rec::ReadResult hkl = rec::read("(3I4)", padded);
    if (previous && *count != *previous) {
        // a satellite file may close with a plain 0 0 0 line
        if (*count == 0 && hkl.ok && hkl.fields[0].i == 0 && hkl.fields[1].i == 0 && hkl.fields[2].i == 0)
            return false;
        if (intensities_unreadable(padded, *previous)) {
            unreadable_number(e, line);
            failed = true;
            return true;
        }
        format_error(e,
                     rec::format1(
                         "('ERROR READING',I5,'TH LINE OF DATAFILE: DIFFERENT NUMBER OF INDECES FROM PREVIOUS LINES')",
                         {(long long)r.NSEQ}),
                     line);
        failed = true;
        return true;
    }
    r.NINDEX = *count;

    // indices
    if (!hkl.ok) {
        read_error(e, line);
        failed = true;
        return true;
    }
    for (int i = 0; i < 3; ++i) r.IH[i] = int(hkl.fields[i].i);

    r.IHQ = {0, 0, 0};
    std::size_t start = 12;
    if (r.NINDEX >= 1) {
        const rec::ReadResult sat = rec::read("(12X," + std::to_string(r.NINDEX) + "I4)", padded);
        if (!sat.ok) {
            read_error(e, line);
            failed = true;
            return true;
        }
        for (int i = 0; i < r.NINDEX; ++i) r.IHQ[i] = int(sat.fields[i].i);
        start = 12 + 4 * std::size_t(r.NINDEX);
    }
    if (all_zero(r.IH) && all_zero(r.IHQ)) return false;

    // intensity, batch and direction cosines
    const rec::ReadResult rd = rec::read("(F8.0,F8.0,I4,6F8.5)", std::string_view(padded).substr(start));
    if (!rd.ok) {
        read_error(e, line);
        failed = true;
        return true;
    }
    r.FSQ_IN = rd.fields[0].f;
    r.SIGFSQ_IN = rd.fields[1].f;
    r.IBATCH = int(rd.fields[2].i);
    r.ISTD = 0;
    std::array<double, 6> dc;
    double sum = 0.0;
    for (int i = 0; i < 6; ++i) dc[i] = rd.fields[3 + i].f, sum += dc[i] * dc[i];

    // beams: scalar products with the reciprocal axes, back into the crystal frame
    Vec3 p, q;
    for (int i = 0; i < 3; ++i) p[i] = dc[2 * i] * e.cell.RECELL[i], q[i] = dc[2 * i + 1] * e.cell.RECELL[i];
    const Vec3 cosp = multiply(e.cell.UBTI, p), cosd = multiply(e.cell.UBTI, q);
    const auto null = [](const Vec3& v) { return v[0] == 0.0 && v[1] == 0.0 && v[2] == 0.0; };
    if (sum < kMissingCosines || null(cosp) || null(cosd)) {   // a plain hkl file ends here
        format_error(e,
                     rec::format1("('DIRN COSINES MISSING ON ',I5,'TH REFLECTION, HKL = ',3I5,' ',A)",
                                  {(long long)r.NSEQ, (long long)r.IH[0], (long long)r.IH[1], (long long)r.IH[2],
                                   on_line(e.io->inp_lines)}),
                     line);
        failed = true;
        return true;
    }
    if (!cosines_whole(e, line, start)) {
        failed = true;
        return true;
    }
    r.COSP = normalised(cosp);
    r.COSD = normalised(cosd);
    r.ANGL[0] = arccos(-dot(r.COSP, r.COSD)) / kRadPerDeg8;
    return true;
}

}  // namespace

bool dropped_as_rejected(const Engine& e, const Reflection& r) { return r.FLAGS_IN[1] == 'R' && e.model.INTREJ == 1; }

void READ_REFLECTION(Engine& e, int& iend) {
    Reflection& r = e.refl;
    iend = 0;
    r.F = {' ', ' ', ' ', ' ', ' ', ' '};

    bool failed = false;
    bool more;
    if (e.files.INFORM == InputFormat::IntegrationListing) {
        more = read_listing_line(e, failed);
    } else {
        more = read_hkl_line(e, failed);
    }
    if (failed) return;
    if (!more) {
        iend = 1;
        return;
    }

    // into the frame of the diamond-anvil cell, turned by PHIZERO about its axis
    if (e.dac.DAC_TYPE > DacType::None && std::abs(e.dac.PHIZERO) > kPhizeroNegligible) {
        r.COSP = multiply(e.dac.TPHIDAC, r.COSP);
        r.COSD = multiply(e.dac.TPHIDAC, r.COSD);
    }
    r.FSQ_IN = r.FSQ_IN * e.model.SCALE;
    r.SIGFSQ_IN = r.SIGFSQ_IN * e.model.SCALE;
}

}  // namespace kolvex
