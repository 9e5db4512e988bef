// The reflection loop: passes over the input file, each reflection corrected,
// classified, listed and written, and a new pass with all intensities divided
// by a further 10 when one does not fit its output field.
#pragma once

#include <array>
#include <vector>

#include "include/state.h"
#include "process/outputs.h"

namespace kolvex {

class ReflectionLoop {
public:
    explicit ReflectionLoop(Engine& e) : e_(e) {}

    // The whole loop (PROCESS_DATA).
    void run();

    // Steps of one pass, public so that a reflection filled by hand can be taken through them.
    void start_pass();
    // After a reflection has been read: listing columns, counts and the rule
    // for reflections flagged rejected in the input. False when it is dropped.
    bool take_read_reflection();
    enum class Outcome { Next, Rescale };
    // With the reflection's factors in place: corrected intensity,
    // classification, statistics, listing line, scale-factor line, output record.
    Outcome classify_and_write();
    // Closing record, summary and completion line.
    void end_of_data();
    // Divisor one step further and every file back at its start; false after a
    // fatal error (the divisor would exceed its cap, or a file cannot be rewound).
    bool rescale();

    const PassCounts& counts() const { return counts_; }
    const Statistics& statistics() const { return stats_; }
    double divisor() const { return RESCALE; }
    ScaleFactorFile& scale_file() { return scales_; }
    const Listing& listing() const { return listing_; }

private:
    // A reflection's factors and messages kept from the first pass, with what
    // identifies the reflection, so that a rescaling pass takes them again
    // without integrating again.
    struct Kept {
        std::array<int, 3> IH{};
        Vec3 COSP{}, COSD{};
        FactorResult result;
    };
    void correct();                 // ITOF, or its kept result on a later pass
    bool matches(const Kept& k) const;

    Engine& e_;
    double RESCALE = 1.0;
    PassCounts counts_;
    Statistics stats_;
    Listing listing_;
    ScaleFactorFile scales_;
    std::vector<Kept> kept_;
    std::size_t corrected_in_pass_ = 0;
    bool std_digit_warned_ = false;
};

}  // namespace kolvex
