// The parsed form of a record layout: a flat list of edit steps with the
// groups and repeat counts already unrolled, and the step where the layout
// starts again when the values outlast it.
#pragma once

#include <cstddef>
#include <string_view>
#include <string>
#include <vector>

#include "fixed_format.h"

namespace rec::detail {

enum class Op : unsigned char {
    Integer,  // Iw or Iw.m
    Fixed,    // Fw.d
    Exponent, // Ew.d
    Text,     // Aw, or A with no width
    Skip,     // nX
    Literal,  // quoted text
    Slash     // end of record
};

struct Step {
    explicit Step(Op o = Op::Literal) : op(o) {}
    Op op;
    int width = 0;        // w (n for nX); 0 for A without a width
    int decimals = 0;     // d of Fw.d and Ew.d
    int min_digits = -1;  // m of Iw.m, -1 when absent
    std::string literal;  // text of a quoted literal
    bool is_data() const { return op == Op::Integer || op == Op::Fixed || op == Op::Exponent || op == Op::Text; }
};

struct Program {
    std::string text;
    std::vector<Step> steps;
    std::size_t reversion = 0;    // first step of the last top-level group, else 0
    bool reversion_has_data = false;
};

// The parsed program of a layout text, from the cache, for a write or read
// done at once: it stays valid until this thread has taken sixteen other
// layouts into its recent ones, and is lent without the shared count that a
// Layout keeps.
const Program& cached_program(std::string_view text);

// Writing and reading through a parsed program; the public functions, which
// take a Layout or a layout text, come down to these.
std::vector<std::string> format_program(const Program& prog, Values values, std::optional<Unprintable>* note = nullptr);
std::string format1_program(const Program& prog, Values values, std::optional<Unprintable>* note = nullptr);
ReadResult read_program(const Program& prog, std::string_view record);

}  // namespace rec::detail
