// Fixed-width records in the notation of Fortran formatted I/O (Iw, Iw.m, Fw.d,
// Aw, A, nX, quoted literals, "/", repeat counts and n(...) groups).
//
// Every formatted text the engine and the editor write or read goes through
// here, with the layout quoted exactly as the record is defined, e.g.
//   rec::format("(/5X,'INPUT DATA FILE: ',A)", {name})
// returns the records {"", "     INPUT DATA FILE: " + name}.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace rec {

// One value handed to a layout: integers go to I fields, reals to F fields,
// texts to A fields.
using Value = std::variant<long long, double, std::string>;

// Writes the values through the layout and returns the records produced
// (without line ends and without any carriage-control interpretation).
// Output rules: right-aligned numbers; the 0 before the point of a value
// below 1 only where the field has room; Fw.0 keeps the point; a value that
// does not fit its field is w asterisks; when the values outlast the layout
// it starts again on a new record. A malformed layout throws
// std::invalid_argument (layouts are constants of the program).
std::vector<std::string> format(std::string_view layout, const std::vector<Value>& values);

// The same, for a layout that yields exactly one record (the common case).
std::string format1(std::string_view layout, const std::vector<Value>& values);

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
// d implied decimals of Fw.d, a record shorter than the layout reads as if
// blank-padded. NaN and Inf are unreadable. A trailing carriage return is
// stripped before the columns are counted.
ReadResult read(std::string_view layout, std::string_view record);

}  // namespace rec
