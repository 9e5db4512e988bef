// Parsing of record layouts (Fortran edit-descriptor lists) into flat step
// lists, and the cache that lets call sites quote a layout on every call.
#include "fixed_format.h"

#include <array>
#include <cctype>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include "layout_program.h"

namespace rec {
namespace {

using detail::Op;
using detail::Program;
using detail::Step;

// Widths beyond this are no record of ours and would only blow up buffers.
constexpr int kMaxWidth = 255;
// Unrolled groups beyond this many steps mean a mistyped repeat count.
constexpr std::size_t kMaxSteps = 100000;

// Every parse error quotes the whole layout as written, blanks included, then the reason; it never
// returns, so callers need no value after it.
[[noreturn]] void malformed(std::string_view text, const std::string& why) {
    throw std::invalid_argument("malformed record layout \"" + std::string(text) + "\": " + why);
}

// One item of the layout before unrolling: a step or a repeated group.
struct Node {
    // For a group, repeat counts passes over the children; for nX it stays 1 because the count
    // becomes the skip width instead.
    int repeat = 1;
    bool is_group = false;
    Step step{Op::Literal};
    std::vector<Node> group;
};

// Parsing runs over s_, the layout with unquoted blanks removed, with pos_ as the cursor; column
// numbers in errors count within s_, while messages quote text_, which must outlive the Parser.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text), s_(without_blanks(text)) {}

    Program parse() {
        Program prog;
        prog.text = std::string(text_);
        std::size_t begin = 0, end = s_.size();
        // The outer parentheses are stripped only when the first one closes at the last character:
        // "(I5,2(F8.3))" loses them, but "(I5),(F8.3)" is kept as two top-level groups.
        if (end >= 2 && s_[0] == '(' && matching_paren(0) == end - 1) {
            begin = 1;
            end -= 1;
        }
        pos_ = begin;
        std::vector<Node> top = parse_list(end);
        // parse_list stops at a ')', so a stray close at top level leaves pos_ short of end.
        if (pos_ != end) malformed(text_, "unbalanced parenthesis");

        // Unroll; the layout restarts at the last group of the top level,
        // repeat count included, or at its start when it has no group.
        for (const Node& n : top) {
            // Set before each top-level group unrolls, so after the loop it marks the first step
            // of the last group, repeats included: "I5,2(F8.3)" unrolls to I5,F8.3,F8.3 with
            // reversion 1.
            if (n.is_group) prog.reversion = prog.steps.size();
            unroll(n, prog.steps);
        }
        // Records whether any step from the restart point on is_data.
        for (std::size_t i = prog.reversion; i < prog.steps.size(); ++i)
            if (prog.steps[i].is_data()) prog.reversion_has_data = true;
        return prog;
    }

private:
    // Blanks outside quotes carry no meaning in a layout.
    static std::string without_blanks(std::string_view t) {
        std::string out;
        out.reserve(t.size());
        char quote = 0;
        for (char c : t) {
            if (quote) {
                out += c;
                // A doubled quote closes here and the next character reopens, so this pass and
                // quoted() agree on where quoting ends.
                if (c == quote) quote = 0;  // a doubled quote reopens at once
            } else if (c == '\'' || c == '"') {
                quote = c;
                out += c;
            } else if (c != ' ' && c != '\t') {
                out += c;
            }
        }
        if (quote) malformed(t, "unterminated quote");
        return out;
    }

    // Parentheses inside quotes are skipped; npos means the '(' at open never closes.
    std::size_t matching_paren(std::size_t open) const {
        int depth = 0;
        char quote = 0;
        for (std::size_t i = open; i < s_.size(); ++i) {
            char c = s_[i];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '\'' || c == '"') {
                quote = c;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')' && --depth == 0) {
                return i;
            }
        }
        return std::string::npos;
    }

    bool at_digit() const { return pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_])); }

    // Stopping past 1000000 keeps v far below int range, so the cast cannot overflow.
    int number() {
        if (!at_digit()) malformed(text_, "number expected at column " + std::to_string(pos_ + 1));
        long v = 0;
        while (at_digit()) {
            v = v * 10 + (s_[pos_++] - '0');
            if (v > 1000000) malformed(text_, "number too large");
        }
        return static_cast<int>(v);
    }

    std::vector<Node> parse_list(std::size_t end) {
        std::vector<Node> items;
        while (pos_ < end) {
            // Commas are optional separators and repeated ones are skipped, so "I5,,F8.3" reads as
            // "I5,F8.3".
            if (s_[pos_] == ',') {
                ++pos_;
                continue;
            }
            // The ')' is left for the caller, which checks that it is the expected close.
            if (s_[pos_] == ')') break;
            items.push_back(parse_item(end));
        }
        return items;
    }

    Node parse_item(std::size_t end) {
        Node n;
        // A leading count repeats what follows: "3I5" is three I5 steps, "2(...)" two passes of a
        // group.
        bool counted = at_digit();
        int count = counted ? number() : 1;
        if (pos_ >= end) malformed(text_, "descriptor expected after count");
        char c = s_[pos_];
        char up = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (c == '(') {
            std::size_t close = matching_paren(pos_);
            // The group must close inside the enclosing list, or it would swallow that list's own
            // ')'.
            if (close == std::string::npos || close >= end) malformed(text_, "unbalanced parenthesis");
            ++pos_;
            n.is_group = true;
            n.repeat = count;
            n.group = parse_list(close);
            if (pos_ != close) malformed(text_, "unexpected ')'");
            ++pos_;
        } else if (c == '\'' || c == '"') {
            n.repeat = count;
            n.step = Step(Op::Literal);
            n.step.literal = quoted();
        } else if (c == '/') {
            ++pos_;
            n.repeat = count;
            n.step = Step(Op::Slash);
        } else if (up == 'X') {
            ++pos_;
            n.step = Step(Op::Skip);
            // "X" without a count skips one column, as count defaults to 1.
            n.step.width = count;  // the count of nX is its width
        } else if (up == 'I' || up == 'F' || up == 'E' || up == 'A') {
            ++pos_;
            n.repeat = count;
            n.step = descriptor(up);
        } else {
            malformed(text_, std::string("unknown descriptor '") + c + "'");
        }
        // Rejects "0I5" and "0(...)".
        if (n.repeat < 1) malformed(text_, "repeat count of zero");
        return n;
    }

    // Starts on the opening quote and returns the literal with doubled quotes collapsed.
    std::string quoted() {
        char q = s_[pos_++];
        std::string lit;
        while (pos_ < s_.size()) {
            char c = s_[pos_++];
            if (c != q) {
                lit += c;
            } else if (pos_ < s_.size() && s_[pos_] == q) {
                lit += q;  // a doubled quote stands for one quote
                ++pos_;
            } else {
                return lit;
            }
        }
        malformed(text_, "unterminated quote");
    }

    Step descriptor(char letter) {
        Step st{Op::Text};
        if (letter == 'A') {
            // A bare "A" takes width 0; an explicit "A0" is told apart by the digit just consumed
            // before pos_.
            st.width = at_digit() ? number() : 0;
            if (st.width == 0 && pos_ > 0 && std::isdigit(static_cast<unsigned char>(s_[pos_ - 1])))
                malformed(text_, "A0 has no width");
        } else {
            st.op = letter == 'I' ? Op::Integer : letter == 'F' ? Op::Fixed : Op::Exponent;
            st.width = number();
            if (st.width < 1) malformed(text_, "field width of zero");
            bool has_dot = pos_ < s_.size() && s_[pos_] == '.';
            if (has_dot) ++pos_;
            if (st.op == Op::Integer) {
                // "I5.2" sets min_digits; "I5." with no digits after the dot throws in number().
                if (has_dot) st.min_digits = number();
                if (st.min_digits > st.width) malformed(text_, "Iw.m with m > w");
            } else {
                // F accepts zero decimals ("F8.0"); E needs at least one.
                if (!has_dot) malformed(text_, "real field without decimals");
                st.decimals = number();
                if (st.op == Op::Exponent && st.decimals < 1) malformed(text_, "Ew.d needs d >= 1");
            }
        }
        // Decimals are capped as well as width.
        if (st.width > kMaxWidth || st.decimals > kMaxWidth) malformed(text_, "field too wide");
        return st;
    }

    // The length check runs after every repetition, so a huge count such as "1000000(1000000I5)"
    // throws once past kMaxSteps instead of building it all.
    void unroll(const Node& n, std::vector<Step>& out) const {
        for (int r = 0; r < n.repeat; ++r) {
            if (n.is_group) {
                for (const Node& child : n.group) unroll(child, out);
            } else {
                out.push_back(n.step);
            }
            if (out.size() > kMaxSteps) malformed(text_, "layout too long");
        }
    }

    std::string_view text_;
    std::string s_;
    std::size_t pos_ = 0;
};

// Layout cache: the engine quotes its layouts at every call, so each text
// is parsed once. The layouts a thread used last are kept aside, which
// spares the lock and the hash in loops that write the same handful of
// records (a listing line, a scale-factor line, an output record) for every
// reflection.
struct TextHash {
    using is_transparent = void;
    // Transparent hashing with equal_to<> lets find take a string_view without building a
    // std::string key.
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// When full, the whole map is cleared at once; Programs already handed out stay alive through the
// shared_ptrs in Layouts and thread slots.
constexpr std::size_t kMaxCached = 4096;  // only runaway generated layouts get near this

// Enough for every layout of one reflection's records.
constexpr std::size_t kRecentPerThread = 16;

// A ring of the last kRecentPerThread programs a thread fetched, searched newest first.
class RecentLayouts {
public:
    const std::shared_ptr<const Program>* find(std::string_view text) const {
        for (std::size_t k = 0; k < kRecentPerThread; ++k) {
            // Walks backward from newest_: with newest_ 2 and k 3 the slot is (2+16-3)%16 = 15.
            const auto& p = slots_[(newest_ + kRecentPerThread - k) % kRecentPerThread];
            if (p && p->text.size() == text.size() && p->text == text) return &p;
        }
        return nullptr;
    }
    // Overwrites the slot after newest_, the oldest, and returns a reference into the ring that
    // stays valid until sixteen more adds on this thread replace it.
    const std::shared_ptr<const Program>& add(std::shared_ptr<const Program> p) {
        newest_ = (newest_ + 1) % kRecentPerThread;
        return slots_[newest_] = std::move(p);
    }

private:
    std::array<std::shared_ptr<const Program>, kRecentPerThread> slots_;
    std::size_t newest_ = 0;
};

// Looks in the thread's ring, then the shared map under the lock, and parses only on a double
// miss; parsing happens outside the lock, so two threads may parse the same text, and emplace
// keeps whichever arrived first.
const std::shared_ptr<const Program>& compiled(std::string_view text) {
    thread_local RecentLayouts recent;
    if (auto p = recent.find(text)) return *p;

    static std::mutex mu;
    static std::unordered_map<std::string, std::shared_ptr<const Program>, TextHash, std::equal_to<>> cache;
    {
        std::lock_guard lock(mu);
        auto it = cache.find(text);
        if (it != cache.end()) return recent.add(it->second);
    }
    // A malformed layout throws here before anything is stored, so it throws again on every later
    // call.
    auto prog = std::make_shared<const Program>(Parser(text).parse());
    std::lock_guard lock(mu);
    if (cache.size() >= kMaxCached) cache.clear();
    // The key is the Program's own copy of the text, not the caller's view.
    cache.emplace(prog->text, prog);
    return recent.add(std::move(prog));
}

}  // namespace

namespace detail {
// The Program stays alive while the thread's ring slot or the map holds it; callers use it
// immediately.
const Program& cached_program(std::string_view text) { return *compiled(text); }
}  // namespace detail

namespace {
// Formats one record and pads it with blanks to exactly width; a record longer than width throws
// instead of being cut: width 10 with "abc" gives "abc" and seven blanks.
std::string in_block(const Program& prog, Values values, std::size_t width,
                     std::optional<Unprintable>* note = nullptr) {
    std::string record = detail::format1_program(prog, values, note);
    if (record.size() > width)
        throw std::invalid_argument("record layout \"" + prog.text + "\" writes " + std::to_string(record.size()) +
                                    " characters into a block of " + std::to_string(width));
    record.resize(width, ' ');
    return record;
}
}  // namespace

// Holding the shared_ptr keeps the parsed layout alive across cache clears, and the overloads
// taking a Layout skip the lookup entirely.
Layout::Layout(std::string_view text) : program_(compiled(text)) {}

const std::string& Layout::text() const { return program_->text; }

// The string_view overloads look the layout up on every call, through the thread's ring first.
std::vector<std::string> format(std::string_view layout, Values values) {
    return detail::format_program(detail::cached_program(layout), values);
}

std::vector<std::string> format(const Layout& layout, Values values) {
    return detail::format_program(layout.program(), values);
}

std::string format1(std::string_view layout, Values values) {
    return detail::format1_program(detail::cached_program(layout), values);
}

std::string format1(const Layout& layout, Values values) { return detail::format1_program(layout.program(), values); }

// Only the overloads taking an Unprintable pass its address on; the rest pass none.
std::vector<std::string> format(std::string_view layout, Values values, std::optional<Unprintable>& unprintable) {
    return detail::format_program(detail::cached_program(layout), values, &unprintable);
}

std::string format1(std::string_view layout, Values values, std::optional<Unprintable>& unprintable) {
    return detail::format1_program(detail::cached_program(layout), values, &unprintable);
}

std::string format1(const Layout& layout, Values values, std::optional<Unprintable>& unprintable) {
    return detail::format1_program(layout.program(), values, &unprintable);
}

std::string format_block(std::string_view layout, Values values, std::size_t width) {
    return in_block(detail::cached_program(layout), values, width);
}

std::string format_block(const Layout& layout, Values values, std::size_t width) {
    return in_block(layout.program(), values, width);
}

std::string format_block(const Layout& layout, Values values, std::size_t width,
                         std::optional<Unprintable>& unprintable) {
    return in_block(layout.program(), values, width, &unprintable);
}

// Reading uses the same cached Program as formatting, so one layout text serves both directions.
ReadResult read(std::string_view layout, std::string_view record) {
    return detail::read_program(detail::cached_program(layout), record);
}

ReadResult read(const Layout& layout, std::string_view record) { return detail::read_program(layout.program(), record); }

}  // namespace rec
