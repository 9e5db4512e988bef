// The reflection loop: every reflection of the input corrected, classified,
// listed and written; a further pass with all intensities divided by 10 when
// one does not fit its output field.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <deque>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "fixed_format.h"
#include "include/codes.h"
#include "include/degrees.h"
#include "include/routines.h"
#include "process/factor_pool.h"
#include "process/reflection_loop.h"
#include "services/message_text.h"
#include "services/messages.h"
#include "services/streams.h"

namespace kolvex {

namespace {
constexpr double kMinTotalScale = 0.001;       // below: no transmitted intensity to correct
constexpr double kMinFsqForAmplitude = 1.0e-5;
constexpr double kNegativeSigma = -1.0e-7;
constexpr double kNegativeIntensity = -1.0e-8;
constexpr int kPageLines = 54;                 // a header every 53 listing lines
constexpr double kMaxDivisor = 1.0e6;          // the passes stop here
constexpr double kRescaleReportTolerance = 0.001;

void widen_min(double& lo, double v) { if (v < lo) lo = v; }
void widen_max(double& hi, double v) { if (v > hi) hi = v; }

// The total factor as F10.4, or as wide an F field as a large SCALE needs.
std::string factor_text(double factor) {
    for (int width = 10; width < 40; ++width) {
        std::string text = rec::format1("(F" + std::to_string(width) + ".4)", {factor});
        if (text.find('*') == std::string::npos) return text;
    }
    return rec::format1("(F10.4)", {factor});
}

// The warning for the first reflection that could not be written: the
// output file's name and why.
std::string output_write_warning(const Engine& e, const std::string& reason) {
    return naming(" ERROR WRITING A REFLECTION TO THE OUTPUT DATAFILE ", e.files.FNAME[3], ": " + reason);
}

std::string output_write_reason(const Engine& e) { return system_reason(e.io->out_errno); }

// A KOLVEX_THREADS that was not taken is named on standard error (not in the
// print file or the log: the outputs are the same on any number of threads).
void warn_refused_threads(const std::optional<std::string>& refused, int threads) {
    if (!refused) return;
    std::cerr << "kolvex: KOLVEX_THREADS=\"" << *refused << "\" is not a whole number from 1 to 4096: "
              << threads << (threads == 1 ? " thread is" : " threads are") << " used\n";
}
}  // namespace

void PROCESS_DATA(Engine& e) {
    ReflectionLoop loop(e);
    loop.run();
}

void ReflectionLoop::run() {
    std::optional<std::string> refused;
    const int threads = reflection_threads(&refused);
    if (threads > 1 && e_.model.MODEL_TYPE != Model::None) {
        std::optional<FactorPool> pool;
        try {
            pool.emplace(e_, threads - 1);   // and this thread works on factors while it waits
        } catch (const std::system_error&) {
            // no threads to be had: the reflections are corrected one after the other
        }
        if (pool) {
            warn_refused_threads(refused, threads);
            run_ahead(*pool, threads);
            return;
        }
    }
    warn_refused_threads(refused, 1);
    start_pass();
    for (;;) {
        int iend = 0;
        READ_REFLECTION(e_, iend);
        if (e_.flags.IABORT == 1) return;
        if (iend == 1) {
            end_of_data();
            return;
        }
        if (!take_read_reflection()) continue;
        PROCESS_INDICATOR(e_, e_.refl.NSEQ);
        correct();
        if (e_.flags.IABORT == 1) return;
        Outcome o = classify_and_write();
        if (o == Outcome::Stop || (o == Outcome::Rescale && !rescale())) return;
    }
}

void ReflectionLoop::start_pass() {
    e_.totals = Totals{1.0, 0.001, 1.0e6, 0.001, 1.0, 0.001, 1.0, 0.001};
    counts_ = PassCounts{};
    stats_.clear();
    e_.dac.NPSIREJ = e_.dac.NOBSCURED = 0;
    e_.refl.NSEQ = 0;
    corrected_in_pass_ = 0;
}

bool ReflectionLoop::take_read_reflection() {
    if (counts_.NREAD == 0) listing_.set_up_columns(e_);
    counts_.NREAD += 1;
    if (e_.refl.FLAGS_IN[1] == 'R') counts_.NFLAGGED += 1;
    return !dropped(e_.refl);
}

bool ReflectionLoop::dropped(const Reflection& r) const { return dropped_as_rejected(e_, r); }

ReflectionLoop::Outcome ReflectionLoop::classify_and_write() {
    Reflection& r = e_.refl;
    const Crystalmodel& m = e_.model;
    PassCounts& c = counts_;
    int IOUTPUT = 1;

    // Corrected intensity.
    if (r.TOTAL_SCALE >= kMinTotalScale) {
        r.FSQ = r.FSQ_IN / r.TOTAL_SCALE / RESCALE;
        r.SIGFSQ = r.SIGFSQ_IN / r.TOTAL_SCALE / RESCALE;
    } else {
        r.FSQ = 0.0;
        r.SIGFSQ = 1.0;
    }
    Amplitude a;
    if (r.FSQ > kMinFsqForAmplitude) {
        a.FO = std::sqrt(std::fabs(r.FSQ));
        a.FOSIG = 0.5 * r.SIGFSQ / a.FO;
    }

    // Classification, each test on the values as they stand.
    double two_theta = std::fabs(r.ANGL[0]);
    if (two_theta < m.TWOTHETA_MIN || two_theta > m.TWOTHETA_MAX) {
        c.NTHREJ += 1;
        r.F[2] = 'T';
        IOUTPUT = 0;
    }
    if (r.F[2] == 'D') IOUTPUT = 0;   // beyond the anvil opening
    if (r.F[3] == 'O') IOUTPUT = 0;   // obscured by the gasket
    if (r.SIGFSQ_IN < kNegativeSigma) {
        c.NNEGSIG += 1;
        if (m.NEGSIG == -1) {
            IOUTPUT = 0;
            r.F[4] = 'S';
        }
    }
    if (r.FSQ_IN < kNegativeIntensity) {
        c.NNEGINT += 1;
        if (m.NEGINT == -1) {
            IOUTPUT = 0;
            r.F[5] = 'N';
        } else if (m.NEGINT == 0) {
            r.F[5] = 'Z';
            r.FSQ = 0.0;
            r.SIGFSQ = 1.0;
        }
    }
    if (r.ISTD >= 1 && r.ISTD <= Statistics::kStandards) {
        stats_.add_standard(r.ISTD, a);
        r.F[0] = 'I';
        IOUTPUT = 0;
    } else if (r.ISTD != 0 && !std_digit_warned_) {
        // The standards tables hold four standards; any other digit marks an ordinary reflection.
        std_digit_warned_ = true;
        WARNING(e_, "STANDARD NUMBER " + std::to_string(r.ISTD) +
                        " OUTSIDE 1-4 IN INPUT FILE: SUCH REFLECTIONS ARE TREATED AS ORDINARY");
    }
    // Nothing of the beam gets through: there is no intensity to correct, and
    // writing F^2 = 0 would add a false observation.
    if (IOUTPUT == 1 && r.TOTAL_SCALE < kMinTotalScale) {
        c.NNOTRANS += 1;
        r.F[3] = 'X';
        IOUTPUT = 0;
    }

    // Accepted reflection: statistics, less-than test, ranges.
    if (IOUTPUT == 1) {
        stats_.add_accepted(e_);
        if (r.FSQ_IN <= m.LESSTHAN * r.SIGFSQ_IN) {
            r.F[1] = 'L';
            a.IOBS = 2;
            c.NLESS += 1;
        }
        Totals& t = e_.totals;
        if (e_.dac.DAC_TYPE > DacType::None) {
            widen_max(t.TDACMAX, r.TDAC);
            widen_min(t.TDACMIN, r.TDAC);
        }
        if (e_.dac.SMALLBEAM == 1) widen_min(c.VFACMIN, r.VFACTOR);
        if (m.IMU == 1) {
            widen_min(c.TXTLMIN, r.TXTL);
            widen_max(c.TXTLMAX, r.TXTL);
        }
        if (m.IGASKET == 1) {
            widen_min(t.TGASMIN, r.TGAS);
            widen_max(t.TGASMAX, r.TGAS);
            widen_min(t.TMEDMIN, r.TMED);
            widen_max(t.TMEDMAX, r.TMED);
        }
        widen_min(t.TOTMIN, r.TOTAL_SCALE);
        widen_max(t.TOTMAX, r.TOTAL_SCALE);
    }

    // Listing and scale-factor line.
    c.LINECNT += 1;
    if (c.LINECNT >= kPageLines) {
        c.LINECNT = 1;
        listing_.page_header(e_);
    }
    r.PSII = r.PSII / kRadPerDeg6;
    r.PSID = r.PSID / kRadPerDeg6;
    listing_.line(e_);
    if (e_.flags.IABORT == 1) return Outcome::Stop;
    scales_.WRITE_REFLECTION_SCALES(e_, IOUTPUT);
    if (e_.flags.IABORT == 1) return Outcome::Stop;

    // Output record.
    if (IOUTPUT == 1) {
        c.NWRITTEN += 1;
        std::optional<std::string> record = output_record(e_, a);
        if (e_.flags.IABORT == 1) return Outcome::Stop;
        if (!record) return Outcome::Rescale;
        bool written = !record->empty() && write_output(e_, *record);
        if (!written && c.write_errors++ == 0)
            WARNING(e_, output_write_warning(e_, record->empty() ? "indices beyond the record's I3 fields"
                                                                 : output_write_reason(e_)));
    }
    return Outcome::Next;
}

bool ReflectionLoop::rescale() {
    RESCALE = RESCALE * 10.0;
    if (RESCALE > kMaxDivisor) {
        ERROR(e_, "INTENSITIES DO NOT FIT THE OUTPUT FILE FORMAT EVEN DIVIDED BY 1000000: CHECK THE INPUT DATA");
        return false;
    }
    WARNING(e_, std::string(" REWINDING DATASET AND RESCALING ") + "OUTPUT BY FACTOR OF 10 TO FIT FILE FORMAT");
    const bool input_rewound = rewind_input(e_);
    if (!input_rewound || !rewind_output(e_)) {
        // A pipe has passed the records of this pass on already.
        if (input_rewound && output_is_stream(e_))
            ERROR(e_, naming("OUTPUT DATA FILE IS A PIPE OR A DEVICE AND CANNOT BE REWOUND FOR RESCALING: ",
                             e_.files.FNAME[3]));
        else
            ERROR(e_, "CANNOT REWIND THE REFLECTION FILES FOR RESCALING");
        return false;
    }
    if (!scales_.rewind()) WARNING(e_, "ERROR REWINDING ABS_SCALES FILE " + scales_.name());
    start_pass();
    return true;
}

void ReflectionLoop::end_of_data() {
    if (e_.files.OFORM != OutputFormat::Ormel) {
        if (!write_output(e_, closing_record(e_)) && counts_.write_errors++ == 0)
            WARNING(e_, output_write_warning(e_, output_write_reason(e_)));
    }
    // Records held back in the file's buffer fail only now.
    if (e_.io->out && std::fflush(e_.io->out) != 0) {
        note_output_error(e_, errno);
        if (counts_.write_errors++ == 0) WARNING(e_, output_write_warning(e_, output_write_reason(e_)));
    }
    scales_.finish(e_);
    print_summary(e_, counts_, stats_);
    double factor = RESCALE * e_.model.SCALE;
    if (std::fabs(factor - 1.0) > kRescaleReportTolerance)
        WARNING(e_, std::string("INTENSITY DATA HAVE BEEN RESCALED") + " BY A TOTAL FACTOR OF " + factor_text(factor));
    // An output without a single reflection is no result, whatever the cause
    // (every reflection rejected, or none read): the run must not pass for a good one.
    if (counts_.NWRITTEN == 0 && counts_.NREAD == 0)
        WARNING(e_, "NO REFLECTION WAS READ FROM THE INPUT DATA FILE: THE OUTPUT DATA FILE HOLDS NONE");
    else if (counts_.NWRITTEN == 0)
        WARNING(e_, "NO REFLECTION WAS WRITTEN TO THE OUTPUT DATA FILE: ALL " + std::to_string(counts_.NREAD) +
                        " REFLECTIONS READ WERE REJECTED");
}

// --- the correction, once per reflection for the whole run -----------------------

void ReflectionLoop::correct(std::optional<FactorResult> worked_out) {
    const std::size_t i = corrected_in_pass_++;
    const Reflection& r = e_.refl;
    if (i < kept_.size() && matches(kept_[i], r)) {
        take_factors(e_, kept_result(i));
        return;
    }
    const FactorResult result = worked_out ? std::move(*worked_out) : reflection_factors(e_, r.COSP, r.COSD, r.ANGL[0]);
    take_factors(e_, result);
    if (e_.flags.IABORT == 1) return;
    keep(i, result);
}

bool ReflectionLoop::matches(const Kept& k, const Reflection& r) const { return k.identity == identity_of(r); }

// FNV-1a over the bytes of the indices and the two beams.
std::uint64_t ReflectionLoop::identity_of(const Reflection& r) {
    std::uint64_t h = 14695981039346656037ull;
    auto add = [&](const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t k = 0; k < n; ++k) h = (h ^ b[k]) * 1099511628211ull;
    };
    add(r.IH.data(), sizeof r.IH);
    add(r.COSP.data(), sizeof r.COSP);
    add(r.COSD.data(), sizeof r.COSD);
    return h;
}

void ReflectionLoop::keep(std::size_t i, const FactorResult& result) {
    static_assert(sizeof(Kept) <= 100, "a kept reflection takes at most 100 bytes");
    const ReflectionFactors& f = result.factors;
    const FactorMessages& m = result.messages;
    const Kept k{identity_of(e_.refl), f.TXTL, f.TGAS, f.TMED, f.TDAC, f.IFACTOR, f.VFACTOR, f.TOTAL_SCALE, f.BETA,
                 f.PSII, f.PSID, std::int8_t(f.IANVILI), std::int8_t(f.IANVILD), m.psi_beyond_cell_body,
                 !m.negative_medium_paths.empty()};
    if (i < kept_.size())
        kept_[i] = k;
    else
        kept_.push_back(k);
    if (k.negative_medium_paths) kept_paths_[i] = m.negative_medium_paths;
    else if (!kept_paths_.empty()) kept_paths_.erase(i);
}

FactorResult ReflectionLoop::kept_result(std::size_t i) const {
    const Kept& k = kept_[i];
    FactorResult r;
    ReflectionFactors& f = r.factors;
    f.TXTL = k.TXTL, f.TGAS = k.TGAS, f.TMED = k.TMED, f.TDAC = k.TDAC, f.IFACTOR = k.IFACTOR;
    f.VFACTOR = k.VFACTOR, f.TOTAL_SCALE = k.TOTAL_SCALE, f.BETA = k.BETA, f.PSII = k.PSII, f.PSID = k.PSID;
    f.IANVILI = k.IANVILI, f.IANVILD = k.IANVILD;   // TXTL_DMU and the gasket values stay 0 (see Kept)
    r.messages.psi_beyond_cell_body = k.psi_beyond_cell_body;
    if (k.negative_medium_paths) r.messages.negative_medium_paths = kept_paths_.at(i);
    return r;
}

// --- reading ahead, the factors worked out on a pool of threads --------------------

namespace {

// One reflection read ahead of the one being corrected: what the reader left
// in the reflection group, the messages it held back, and the job that works
// out its factors (none when it is dropped or its factors are kept from an
// earlier pass).
struct ReadAhead {
    enum class Kind { Reflection, End, Failed } kind = Kind::Reflection;
    Reflection refl;
    std::vector<HeldMessage> messages;
    std::optional<std::size_t> job;
};

// Reflections read ahead per thread: enough to keep every thread busy while
// the loop lists and writes.
constexpr std::size_t kAheadPerThread = 16;

}  // namespace

void ReflectionLoop::run_ahead(FactorPool& pool, int threads) {
    std::deque<ReadAhead> window;
    const std::size_t depth = kAheadPerThread * std::size_t(threads);
    // The reader's own copy of the reflection group: it carries what the
    // reader keeps from line to line (the sequence number, the satellite
    // count) while the loop corrects earlier reflections in e_.refl.
    Reflection reader;
    std::size_t next_corrected = 0;   // place in the pass of the next reflection to be corrected
    bool input_done = false;
    auto new_pass = [&] {   // after start_pass
        reader = e_.refl;
        next_corrected = 0;
        input_done = false;
    };
    auto read_one = [&] {
        ReadAhead a;
        int iend = 0;
        std::swap(e_.refl, reader);
        {
            HoldMessages hold(e_, a.messages);
            READ_REFLECTION(e_, iend);
        }
        std::swap(e_.refl, reader);
        const bool failed =
            std::any_of(a.messages.begin(), a.messages.end(), [](const HeldMessage& m) { return m.fatal; });
        if (failed || iend == 1) {
            a.kind = failed ? ReadAhead::Kind::Failed : ReadAhead::Kind::End;
            input_done = true;
            return a;
        }
        a.refl = reader;
        if (!dropped(reader)) {
            const std::size_t i = next_corrected++;
            if (!(i < kept_.size() && matches(kept_[i], reader)))
                a.job = pool.submit(reader.COSP, reader.COSD, reader.ANGL[0]);
        }
        return a;
    };

    start_pass();
    new_pass();
    for (;;) {
        // the window is kept full, each job offered to the threads as soon as it is queued
        while (!input_done && window.size() < depth) {
            window.push_back(read_one());
            pool.go();
            if (input_done) pool.wind_down();
        }
        ReadAhead a = std::move(window.front());
        window.pop_front();
        give_held(e_, a.messages);
        if (e_.flags.IABORT == 1 || a.kind == ReadAhead::Kind::Failed) return;
        if (a.kind == ReadAhead::Kind::End) {
            end_of_data();
            return;
        }
        e_.refl = a.refl;
        if (!take_read_reflection()) continue;
        PROCESS_INDICATOR(e_, e_.refl.NSEQ);
        correct(a.job ? std::optional<FactorResult>(pool.take(*a.job)) : std::nullopt);
        if (e_.flags.IABORT == 1) return;
        const Outcome o = classify_and_write();
        if (o == Outcome::Stop) return;
        if (o == Outcome::Rescale) {
            pool.drop_all();
            window.clear();
            if (!rescale()) return;   // a new pass
            new_pass();
        }
    }
}

}  // namespace kolvex
