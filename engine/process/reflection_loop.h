// The reflection loop: passes over the input file, each reflection corrected,
// classified, listed and written, and a new pass with all intensities divided
// by a further 10 when one does not fit its output field.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <unordered_map>
#include <vector>

#include "include/state.h"
#include "process/outputs.h"

namespace kolvex {

class FactorPool;   // process/factor_pool.h

class ReflectionLoop {
public:
    explicit ReflectionLoop(Engine& e) : e_(e) {}

    // The whole loop (PROCESS_DATA): on one thread when reflection_threads()
    // is 1, else with the crystal's factors worked out on that many threads.
    void run();

    // Steps of one pass, public so that a reflection filled by hand can be taken through them.
    void start_pass();
    // After a reflection has been read: listing columns, counts and the rule
    // for reflections flagged rejected in the input. False when it is dropped.
    bool take_read_reflection();
    enum class Outcome { Next, Rescale, Stop };
    // With the reflection's factors in place: corrected intensity,
    // classification, statistics, listing line, scale-factor line, output
    // record. Stop after a fatal error (a value that cannot be printed).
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
    // What a rescaling pass needs of a reflection's factors, kept from the
    // pass that worked them out so that it does not integrate again: the
    // factors that the listing, the scale-factor file, the statistics and the
    // output record read, and the correction's messages (the rare negative
    // medium paths beside, in kept_paths_). TXTL_DMU (taken into BETA) and the
    // last grid point's gasket values serve the correction alone and are not
    // kept. 96 bytes a reflection, where the whole result with its beams takes
    // about 260.
    struct Kept {
        std::uint64_t identity = 0;   // of the indices and both beams (identity_of)
        double TXTL, TGAS, TMED, TDAC, IFACTOR, VFACTOR, TOTAL_SCALE, BETA, PSII, PSID;
        std::int8_t IANVILI, IANVILD;
        bool psi_beyond_cell_body;
        bool negative_medium_paths;   // in kept_paths_ under the reflection's place in the pass
    };
    static std::uint64_t identity_of(const Reflection& r);
    void keep(std::size_t i, const FactorResult& result);
    FactorResult kept_result(std::size_t i) const;
    // ITOF, or its kept result on a later pass, or the result worked out ahead.
    void correct(std::optional<FactorResult> worked_out = std::nullopt);
    bool matches(const Kept& k, const Reflection& r) const;

    // The loop reading ahead of the reflection being corrected, whose factors
    // are worked out meanwhile on a pool of threads.
    void run_ahead(FactorPool& pool, int threads);
    // A reflection flagged rejected in the input is dropped when INTREJ is 1.
    bool dropped(const Reflection& r) const;

    Engine& e_;
    double RESCALE = 1.0;
    PassCounts counts_;
    Statistics stats_;
    Listing listing_;
    ScaleFactorFile scales_;
    // In blocks: growing it never moves (and so never touches again) what is kept already.
    std::deque<Kept> kept_;
    std::unordered_map<std::size_t, std::vector<double>> kept_paths_;
    std::size_t corrected_in_pass_ = 0;
    bool std_digit_warned_ = false;
};

}  // namespace kolvex
