// The reflection loop: every reflection of the input corrected, classified,
// listed and written; a further pass with all intensities divided by 10 when
// one does not fit its output field.
#include <cmath>
#include <string>

#include "fixed_format.h"
#include "include/codes.h"
#include "include/degrees.h"
#include "include/routines.h"
#include "process/reflection_loop.h"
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
}  // namespace

void PROCESS_DATA(Engine& e) {
    ReflectionLoop loop(e);
    loop.run();
}

void ReflectionLoop::run() {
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
        if (o == Outcome::Rescale && !rescale()) return;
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
    if (e_.refl.FLAGS_IN[1] == 'R') {
        counts_.NFLAGGED += 1;
        if (e_.model.INTREJ == 1) return false;
    }
    return true;
}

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
    scales_.WRITE_REFLECTION_SCALES(e_, IOUTPUT);

    // Output record.
    if (IOUTPUT == 1) {
        c.NWRITTEN += 1;
        std::optional<std::string> record = output_record(e_, a);
        if (!record) return Outcome::Rescale;
        bool written = !record->empty() && write_output(e_, *record);
        if (!written && c.write_errors++ == 0)
            WARNING(e_, " ERROR WRITING A REFLECTION TO THE OUTPUT DATAFILE");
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
    if (!rewind_input(e_) || !rewind_output(e_)) {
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
            WARNING(e_, " ERROR WRITING A REFLECTION TO THE OUTPUT DATAFILE");
    }
    // Records held back in the file's buffer fail only now.
    if (e_.io->out && std::fflush(e_.io->out) != 0 && counts_.write_errors++ == 0)
        WARNING(e_, " ERROR WRITING A REFLECTION TO THE OUTPUT DATAFILE");
    scales_.finish(e_);
    print_summary(e_, counts_, stats_);
    double factor = RESCALE * e_.model.SCALE;
    if (std::fabs(factor - 1.0) > kRescaleReportTolerance)
        WARNING(e_, std::string("INTENSITY DATA HAVE BEEN RESCALED") + " BY A TOTAL FACTOR OF " +
                        rec::format1("(F10.4)", {factor}));
    print_completion(e_);
}

// --- the correction, once per reflection for the whole run -----------------------

void ReflectionLoop::correct() {
    const std::size_t i = corrected_in_pass_++;
    if (i < kept_.size() && matches(kept_[i])) {
        take_factors(e_, kept_[i].result);
        return;
    }
    const Reflection& r = e_.refl;
    Kept k{r.IH, r.COSP, r.COSD, reflection_factors(e_, r.COSP, r.COSD, r.ANGL[0])};
    take_factors(e_, k.result);
    if (e_.flags.IABORT == 1) return;
    if (i < kept_.size())
        kept_[i] = std::move(k);
    else
        kept_.push_back(std::move(k));
}

bool ReflectionLoop::matches(const Kept& k) const {
    const Reflection& r = e_.refl;
    return k.IH == r.IH && k.COSP == r.COSP && k.COSD == r.COSD;
}

}  // namespace kolvex
