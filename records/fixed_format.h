// Fixed-width records in the notation of Fortran formatted I/O (Iw, Iw.m, Fw.d,
// Ew.d, Aw, A, nX, quoted literals, "/", repeat counts and n(...) groups).
//
// Every formatted text the engine and the editor write or read goes through
// here, with the layout quoted exactly as the record is defined, e.g.
//   rec::format("(/5X,'INPUT DATA FILE: ',A)", {name})
// returns the records {"", "     INPUT DATA FILE: " + name}.
//
// A layout is parsed once and kept in a small cache keyed by its text, so
// quoting it at the call site costs a lookup; a hot loop can also keep a
//   static const rec::Layout kLine("(3I4,1X,F7.2)");
// and pass that instead of the text.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace rec {

// One value handed to a layout: integers go to I fields, reals to F and E
// fields (an integer is accepted there too), texts to A fields. Any other
// pairing is a fault of the calling code and throws std::invalid_argument.
using Value = std::variant<long long, double, std::string>;

// The values of one write, as a braced list at the call site or a vector
// built up beforehand; a braced list is read where it stands, without
// copying it into a vector first.
class Values {
public:
    Values(std::initializer_list<Value> list) : values_(list.begin(), list.size()) {}
    Values(const std::vector<Value>& vector) : values_(vector) {}
    std::size_t size() const { return values_.size(); }
    const Value& operator[](std::size_t i) const { return values_[i]; }

private:
    std::span<const Value> values_;
};

namespace detail {
struct Program;
}

// A parsed layout. Blanks outside quotes are ignored, the surrounding
// parentheses are optional, and descriptor letters may be of either case.
// A malformed layout throws std::invalid_argument.
class Layout {
public:
    explicit Layout(std::string_view text);
    const std::string& text() const;
    const detail::Program& program() const { return *program_; }

private:
    std::shared_ptr<const detail::Program> program_;
};

// The first value of a write that a layout could not print in digits: it was
// written as asterisks (it does not fit its field) or as NaN or an infinity.
// A file that others read takes neither for a number, so the writers of such
// files ask for this note and refuse the record.
struct Unprintable {
    std::size_t value = 0;    // its index among the values
    std::size_t record = 0;   // the record it is in (0 for the first)
    std::size_t column = 0;   // where its field starts in that record (0 for the first column)
};

// Writes the values through the layout and returns the records produced
// (without line ends and without any carriage-control interpretation).
// Output rules: right-aligned numbers; the 0 before the point of a value
// below 1 only where the field has room; Fw.0 keeps the point; a value that
// does not fit its field is w asterisks; a negative value that rounds to
// zero keeps its sign ("-0.00"); when the values outlast the layout it
// starts again on a new record at its last top-level group (or at its start
// when it has none); when the values run out, writing stops at the next
// data descriptor or at the end of the layout. A malformed layout throws
// std::invalid_argument (layouts are constants of the program).
std::vector<std::string> format(std::string_view layout, Values values);
std::vector<std::string> format(const Layout& layout, Values values);

// The same, for a layout that yields exactly one record (the common case).
// More than one record is a fault of the calling code (std::invalid_argument).
std::string format1(std::string_view layout, Values values);
std::string format1(const Layout& layout, Values values);

// The same writes, noting in `unprintable` the first value that is not
// printed in digits (left empty when every value is).
std::vector<std::string> format(std::string_view layout, Values values, std::optional<Unprintable>& unprintable);
std::string format1(std::string_view layout, Values values, std::optional<Unprintable>& unprintable);
std::string format1(const Layout& layout, Values values, std::optional<Unprintable>& unprintable);

// One record written into a block of exactly `width` character positions, as
// a write into a text variable of that length: the positions the layout does
// not fill, those of a trailing nX included, are blanks. A record longer than
// the block is a fault of the calling code (std::invalid_argument).
std::string format_block(std::string_view layout, Values values, std::size_t width);
std::string format_block(const Layout& layout, Values values, std::size_t width);
std::string format_block(const Layout& layout, Values values, std::size_t width,
                         std::optional<Unprintable>& unprintable);

// Whether x written through Fw.d fills its field with digits rather than
// asterisks: the same answer as formatting "(Fw.d)" and looking for a '*',
// without building the layout. A width outside 1..255 or decimals outside
// 0..255 are faults of the calling code (std::invalid_argument).
bool fixed_fits(int width, int decimals, double x);

// One field read from a fixed-column record.
struct Field {
    enum class Kind { Integer, Real, Text } kind;
    long long i = 0;
    double f = 0.0;
    std::string text;
};

struct ReadResult {
    bool ok = true;          // false: a field could not be read as its descriptor
    int bad_field = -1;      // index into fields of the first unreadable one
    std::vector<Field> fields;
};

// Reads one record through the layout. Input rules: blanks inside a numeric
// field are ignored, a blank field is 0, a number without a point takes the
// d implied decimals of Fw.d, an exponent (E, D or a bare sign) is accepted,
// a record shorter than the layout reads as if blank-padded. NaN, Inf, an
// integer outside the 32-bit range, a real out of range and any other text
// in a numeric field are unreadable. A trailing line end (carriage return
// included) is stripped before the columns are counted. Aw returns exactly
// w characters; A alone returns the rest of the record. Literals and nX
// skip their width; "/" throws std::invalid_argument (one record only).
ReadResult read(std::string_view layout, std::string_view record);
ReadResult read(const Layout& layout, std::string_view record);

}  // namespace rec
