// The reflection loop: passes over the input file, each reflection corrected,
// classified, listed and written, and a new pass with all intensities divided
// by a further 10 when one does not fit its output field.
#pragma once

#include <string>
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
    // Factors of one reflection as the correction left them, kept from the
    // first pass so that a rescaling pass does not integrate again.
    struct Factors {
        std::array<int, 3> IH{};
        Vec3 COSP{}, COSD{};
        double TXTL, TXTL_DMU, TGAS, TMED, TDAC, IFACTOR, VFACTOR, TOTAL_SCALE, BETA, PSII, PSID;
        double DIST_I, DIST_D, GPATH_I, GPATH_D;
        int IANVILI, IANVILD;
        char F3, F4;
        int npsirej, nobscured;                 // what the correction counted
        std::vector<std::string> print_lines;   // what it printed
    };
    void correct();                 // ITOF, or its kept result on a later pass
    Factors keep(int npsirej, int nobscured) const;
    void restore(const Factors& f);
    bool matches(const Factors& f) const;

    Engine& e_;
    double RESCALE = 1.0;
    PassCounts counts_;
    Statistics stats_;
    Listing listing_;
    ScaleFactorFile scales_;
    std::vector<Factors> kept_;
    std::size_t corrected_in_pass_ = 0;
    bool std_digit_warned_ = false;
};

// Print-file lines written between two points of a run: the bytes the file
// grew by, split into lines, with any warning blocks left out.
class PrintCapture {
public:
    explicit PrintCapture(Engine& e);
    std::vector<std::string> lines_since() const;

private:
    Engine& e_;
    long long start_ = -1;
};

}  // namespace kolvex
