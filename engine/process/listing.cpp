// The print listing of the reflection loop: one line per reflection under a
// page header, the tables of accepted reflections by F^2/sigma against 2theta
// and psi, the intensity standards and the summary of the corrections.
#include <cmath>
#include <numeric>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "fixed_format.h"
#include "include/codes.h"
#include "include/degrees.h"
#include "process/outputs.h"
#include "process/printable.h"
#include "services/streams.h"

namespace kolvex {

namespace {
constexpr double kTotalScaleFloor = 0.0001;   // listed scale at most 10000
constexpr double kNoTransmission = 0.001;     // below: the intensity is not corrected
constexpr double kRangeFloor = 0.001;
constexpr double kDacRangeTest = 0.0001;
constexpr double kStdVarianceFloor = 1.0e-5;
constexpr double kStdMeanFloor = 0.0001;
const std::string kStars25(25, '*');
const std::string kUnknown = "?";   // a range that took no value

// Widths of the blocks of a listing line: each is as wide as its header text.
constexpr std::size_t kIndicesBlock = 12;     // "   H   K   L" and "   M   N   O"
constexpr std::size_t kIntensityBlock = 42;   // FSQ to T(XTL), with its closing blank
constexpr std::size_t kTwoThetaBlock = 7;
constexpr std::size_t kAnglesBlock = 30;      // 2THETA OMEGA CHI PHI
constexpr std::size_t kAnvilBlock = 37;       // PSII to T(MED), with its closing blank
constexpr std::size_t kVolumeBlock = 9;

const char* const SIGLABEL[12] = {"    <1", "   1-2", "   2-3", "   3-4", "   4-5", "   5-9",
                                  " 10-19", " 20-29", " 30-39", " 40-49", "50-100", "  >100"};

rec::Value I(long long v) { return v; }

std::string padded(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

// Reciprocal for the scale-factor columns of the ranges. A zero factor (or one
// whose reciprocal would not fit F10.3) has no useful reciprocal and is shown
// as 9999; an anvil minimum between 0.0001 and 0.001 keeps its true reciprocal.
constexpr double kNoReciprocal = 9999.0;
constexpr double kWidestReciprocal = 999999.0;   // F10.3 holds no more
double reciprocal(double v) {
    if (!(v > 0.0) || 1.0 / v > kWidestReciprocal) return kNoReciprocal;
    return 1.0 / v;
}
}  // namespace

bool any_accepted(const Totals& t) { return t.TOTMIN <= t.TOTMAX; }

std::string with_blank_control(std::string record) {
    if (!record.empty() && record[0] != ' ') record.insert(record.begin(), ' ');
    return record;
}

// --- statistics ---------------------------------------------------------------

int sigma_class(double fsq, double sigfsq) {
    double r = fsq / sigfsq;          // +inf for a positive intensity over a zero sigma
    if (std::isnan(r) || r < 1.0) return 1;
    static const double upper[10] = {2, 3, 4, 5, 10, 20, 30, 40, 50, 100};
    for (int i = 0; i < 10; ++i)
        if (r <= upper[i]) return i + 2;
    return 12;
}

int theta_class(double two_theta) {
    double t = std::trunc(std::fabs(two_theta) / 10.0);
    if (!(t >= 1.0)) return 1;
    return t > 10.0 ? 10 : int(t);
}

int psi_class(double psi) {
    double q = std::trunc(psi / 5.0 / kRadPerDeg6);
    if (!(q >= 0.0)) return 1;
    int k = q > 100.0 ? 100 : int(q) - 1;
    if (k <= 0) return 1;
    if (k <= 2) return 2;
    return k > 7 ? 7 : k;
}

void Statistics::clear() {
    *this = Statistics{};
    STDMN.fill(1.0e6);
}

void Statistics::add_accepted(const Engine& e) {
    const Reflection& r = e.refl;
    int s = sigma_class(r.FSQ_IN, r.SIGFSQ_IN) - 1;
    ISIGSUM[s][theta_class(r.ANGL[0]) - 1] += 1;
    if (e.dac.DAC_TYPE > DacType::None) {
        double psi1 = r.IANVILD == 1 ? r.PSID : r.PSII;   // the beam in the incident-side anvil
        double psi2 = r.IANVILI == 2 ? r.PSII : r.PSID;   // the beam in the diffracted-side anvil
        IPSISUM[s][psi_class(psi1) - 1][0] += 1;
        IPSISUM[s][psi_class(psi2) - 1][1] += 1;
    }
}

void Statistics::add_standard(int istd, const Amplitude& a) {
    int i = istd - 1;
    NUM[i] += 1;
    if (a.FO < STDMN[i]) STDMN[i] = a.FO;
    if (a.FO > STDMX[i]) STDMX[i] = a.FO;
    STDAV[i] += a.FO;
    STDSS[i] += a.FO * a.FO;
    STDSSS[i] += a.FOSIG;
}

// --- listing ------------------------------------------------------------------

void Listing::set_up_columns(const Engine& e) {
    satellites_ = e.refl.NINDEX != 0;
    two_theta_ = e.refl.NINDEX != 0 || e.files.INFORM != InputFormat::IntegrationListing;
    four_angles_ = e.files.INFORM == InputFormat::IntegrationListing;
    anvils_ = e.dac.DAC_TYPE != DacType::None;
    volume_ = e.dac.SMALLBEAM == 1;
    header_ = "   H   K   L";
    if (satellites_) header_ += "   M   N   O";
    header_ += "    FSQ    SIG(FSQ)   BETA    SCALE T(XTL)";
    if (two_theta_) header_ += " 2THETA";
    if (four_angles_) header_ += " 2THETA  OMEGA     CHI     PHI";
    if (anvils_) header_ += "  PSII     PSID    T(DAC)T(GAS)T(MED)";
    if (volume_) header_ += "  VFACTOR";
    header_ += "  NSEQ  FLAGS";
}

void Listing::page_header(Engine& e) const {
    print(e, "(/,/,2X,A80,/,A)", {padded(e.model.TITLE, 80), header_});
}

void Listing::line(Engine& e) const {
    // Each block is written into its own positions: a block whose layout ends
    // in a blank keeps that blank, so every column stays under its header.
    // The layouts are parsed once: a line is written for every reflection.
    static const rec::Layout kIndices("(3I4)");
    static const rec::Layout kIntensities("(F10.2,F9.2,2F8.3,F6.3,1X)");
    static const rec::Layout kTwoTheta("(F7.2)");
    static const rec::Layout kAngles("(2F7.2,2F8.2)");
    static const rec::Layout kAnvils("(F6.2,'[',I1,']',F6.2,'[',I1,']',3F6.3,1X)");
    static const rec::Layout kVolume("(F9.3)");
    static const rec::Layout kTail("(I6,A6)");   // NSEQ and the six flags
    Reflection& r = e.refl;
    // A block whose value cannot be printed is refused by name. The listed
    // intensities are not: they follow the output's rescaling, so a pass that
    // is abandoned, or a rejected reflection, may list one beyond its field;
    // nor is the scale of a reflection with no transmitted intensity, which
    // is never written to the output: its total factor raised to the floor
    // gives 10000, one digit wider than the column.
    std::string refused;
    std::optional<rec::Unprintable> bad;
    auto block = [&](const rec::Layout& layout, rec::Values values, std::size_t width,
                     std::initializer_list<const char*> names) {
        std::string text = rec::format_block(layout, values, width, bad);
        if (bad && refused.empty()) {
            const std::string_view name = names.begin()[bad->value];
            const bool not_corrected = name == "SCALE" && r.TOTAL_SCALE < kNoTransmission;
            if (!name.empty() && !not_corrected) {
                refused = name;
                refuse_unprintable(e, of_reflection(r, name), "PRINT FILE", values[bad->value]);
            }
        }
        bad.reset();
        return text;
    };
    std::string out = block(kIndices, {I(r.IH[0]), I(r.IH[1]), I(r.IH[2])}, kIndicesBlock, {"H", "K", "L"});
    if (satellites_)
        out += block(kIndices, {I(r.IHQ[0]), I(r.IHQ[1]), I(r.IHQ[2])}, kIndicesBlock, {"M", "N", "O"});
    if (r.TOTAL_SCALE < kTotalScaleFloor) r.TOTAL_SCALE = kTotalScaleFloor;
    out += block(kIntensities, {r.FSQ, r.SIGFSQ, r.BETA, 1.0 / r.TOTAL_SCALE, r.TXTL}, kIntensityBlock,
                 {"", "", "BETA", "SCALE", "T(XTL)"});
    if (two_theta_) out += block(kTwoTheta, {r.ANGL[0]}, kTwoThetaBlock, {"2THETA"});
    if (four_angles_)
        out += block(kAngles, {r.ANGL[0], r.ANGL[1], r.ANGL[2], r.ANGL[3]}, kAnglesBlock,
                     {"2THETA", "OMEGA", "CHI", "PHI"});
    if (anvils_)
        out += block(kAnvils, {r.PSII, I(r.IANVILI), r.PSID, I(r.IANVILD), r.TDAC, r.TGAS, r.TMED}, kAnvilBlock,
                     {"PSII", "ANVIL", "PSID", "ANVIL", "T(DAC)", "T(GAS)", "T(MED)"});
    if (volume_) out += block(kVolume, {r.VFACTOR}, kVolumeBlock, {"VFACTOR"});
    std::optional<rec::Unprintable> tail_bad;
    out += rec::format1(kTail, {I(r.NSEQ), std::string(r.F.begin(), r.F.end())}, tail_bad);
    if (tail_bad && refused.empty()) {
        refuse_unprintable(e, of_reflection(r, "SEQUENCE NUMBER"), "PRINT FILE", I(r.NSEQ));
        refused = "NSEQ";
    }
    if (!refused.empty()) return;
    print_record(e, with_blank_control(std::move(out)));
}

// --- summary ------------------------------------------------------------------

namespace {
const char* const kSeparator = "(/,/,100('*'))";

// A record of the summary; a value it cannot print is a fatal error that
// names the text before it, and the record is not written.
void summary_print(Engine& e, std::string_view layout, const std::vector<rec::Value>& values = {}) {
    std::optional<rec::Unprintable> bad;
    const std::vector<std::string> records = rec::format(layout, values, bad);
    if (bad) {
        refuse_unprintable(e, text_before(records[bad->record], bad->column), "PRINT FILE", values[bad->value]);
        return;
    }
    for (const std::string& record : records) print_record(e, record);
}

// One table of accepted reflections: rows by F^2/sigma class, columns by class
// of the second quantity, then the column totals and their running sums.
template <typename CountFn>
void print_table(Engine& e, int n, int classes, const char* row_layout, CountFn count) {
    std::vector<long long> totals(classes, 0);
    for (int s = 0; s < Statistics::kSigmaClasses; ++s) {
        std::vector<rec::Value> row;
        row.emplace_back(std::in_place_type<std::string>, SIGLABEL[s]);
        row.emplace_back(std::in_place_type<long long>, 0);
        long long sum = 0;
        for (int t = 0; t < classes; ++t) {
            long long c = count(s, t);
            row.emplace_back(std::in_place_type<long long>, c);
            sum += c;
            totals[t] += c;
        }
        row[1] = sum;
        summary_print(e, row_layout, row);
    }
    std::vector<rec::Value> tot;
    tot.emplace_back(std::in_place_type<long long>, n);
    for (long long t : totals) tot.emplace_back(std::in_place_type<long long>, t);
    summary_print(e, "(/,11X,'TOTALS: ',11I6)", tot);
    std::vector<rec::Value> cum;
    long long running = 0;
    for (long long t : totals) cum.emplace_back(std::in_place_type<long long>, running += t);
    summary_print(e, "(/,6X,'CUMULATIVE TOTALS: ',10I6)", cum);
    summary_print(e, kSeparator);
}

void print_standards(Engine& e, Statistics& s) {
    bool any_repeated = false;
    for (int i = 0; i < Statistics::kStandards; ++i) {
        int n = s.NUM[i];
        if (n < 2) continue;
        any_repeated = true;
        s.STDAV[i] = s.STDAV[i] / n;
        double v = (s.STDSS[i] - n * s.STDAV[i] * s.STDAV[i]) / (n - 1);
        s.STDSS[i] = v >= kStdVarianceFloor ? std::sqrt(v) : 0.0;
        s.STDSSS[i] = s.STDSSS[i] / n;
    }
    if (!any_repeated) return;
    summary_print(e, "(/,/,5X,'STANDARDS:',/,'  STD. NO.  NUMBER   AVG. F      SIGMA','     MIN. F     MAX. F        P',/)");
    for (int i = 0; i < Statistics::kStandards; ++i) {
        if (s.NUM[i] == 0) continue;
        double sigma = 0.0, p = 0.0;   // a single measurement has no scatter
        if (s.NUM[i] >= 2) {
            sigma = s.STDSS[i];
            if (s.STDAV[i] >= kStdMeanFloor)
                p = std::sqrt(std::fabs(s.STDSS[i] * s.STDSS[i] - s.STDSSS[i] * s.STDSSS[i])) / s.STDAV[i];
        }
        summary_print(e, "(I7,I9,5F11.3)", {I(i + 1), I(s.NUM[i]), s.STDAV[i], sigma, s.STDMN[i], s.STDMX[i], p});
    }
}

// One range of the corrections: minimum, maximum and their reciprocals, or
// "?" in every column when no reflection was accepted (the range took no value).
void print_range(Engine& e, const char* label, double lo, double hi, bool taken) {
    if (taken)
        summary_print(e, "(8X,A34,4F10.3)", {std::string(label), lo, hi, reciprocal(hi), reciprocal(lo)});
    else
        summary_print(e, "(8X,A34,4A10)", {std::string(label), kUnknown, kUnknown, kUnknown, kUnknown});
}

void print_ranges(Engine& e, PassCounts c) {
    Totals& t = e.totals;
    const bool taken = any_accepted(t);
    summary_print(e, "(/,/,5X,'SUMMARY OF DATA CORRECTIONS: ',/,43X,'TRANSMISSION FACTORS    SCALE FACTORS',/,43X,'    MIN       MAX       MIN       MAX')");
    if (c.TXTLMIN < kRangeFloor) c.TXTLMIN = kRangeFloor;
    if (t.TDACMIN < kDacRangeTest) t.TDACMIN = kRangeFloor;
    if (t.TGASMIN < kRangeFloor) t.TGASMIN = kRangeFloor;
    if (t.TMEDMIN < kRangeFloor) t.TMEDMIN = kRangeFloor;
    if (e.model.IMU == 1)
        print_range(e, "RANGE OF CRYSTAL TRANSMISSION:    ", c.TXTLMIN, c.TXTLMAX, taken);
    else
        summary_print(e, "(8X,'NO CRYSTAL TRANSMISSION CALCULATED')");
    if (e.dac.DAC_TYPE != DacType::None) {
        print_range(e, "RANGE OF DAC TRANSMISSION:        ", t.TDACMIN, t.TDACMAX, taken);
        if (e.model.IGASKET == 1) {
            print_range(e, "RANGE OF GASKET TRANSMISSION:     ", t.TGASMIN, t.TGASMAX, taken);
            print_range(e, "RANGE OF MEDIA TRANSMISSION:      ", t.TMEDMIN, t.TMEDMAX, taken);
        }
        if (e.dac.SMALLBEAM == 1) {
            if (taken)
                summary_print(e, "(8X,'RANGE OF ILLUMINATED VOLUME:      ',20X,F10.3,5X,'1.000')", {c.VFACMIN});
            else
                summary_print(e, "(8X,'RANGE OF ILLUMINATED VOLUME:      ',20X,2A10)", {kUnknown, kUnknown});
        }
    }
    print_range(e, "RANGE OF TOTAL CORRECTIONS:       ", t.TOTMIN, t.TOTMAX, taken);
}

std::string treatment(int option) {
    if (option == 1) return " BUT RETAINED";
    if (option == -1) return " AND DELETED ";
    return " AND SET ZERO";
}
}  // namespace

void print_summary(Engine& e, const PassCounts& c, Statistics& s) {
    const Crystalmodel& m = e.model;
    summary_print(e, "(/,A25,'*** SUMMARY OF RESULTS ***',A25,/,'    FOR ',A80,/)", {kStars25, kStars25, padded(m.TITLE, 80)});
    int observed = c.NWRITTEN - c.NLESS;
    int standards = std::accumulate(s.NUM.begin(), s.NUM.end(), 0);
    summary_print(e,
          "(I7,' REFLECTIONS READ IN FROM FILE -',/,/,I7,' REFLECTIONS FLAGGED REJECTED IN INPUT FILE',A13,/,I7,"
          "' REFLECTIONS REJECTED WITH 2THETA OUTSIDE LIMITS',/,I7,' STANDARD REFLECTIONS')",
          {I(c.NREAD), I(c.NFLAGGED), treatment(m.INTREJ == 0 ? 1 : -1), I(c.NTHREJ), I(standards)});
    summary_print(e, "(I7,' REFLECTIONS HAVE NEGATIVE SIGMAS IN INPUT FILE',A13)",
          {I(c.NNEGSIG), treatment(m.NEGSIG == 1 ? 1 : -1)});
    summary_print(e, "(I7,' REFLECTIONS HAVE NEGATIVE',' INTENSITIES IN INPUT FILE',A13)", {I(c.NNEGINT), treatment(m.NEGINT)});
    if (c.NNOTRANS > 0)
        summary_print(e, "(I7,' REFLECTIONS REJECTED WITH TOTAL TRANSMISSION BELOW 0.001')", {I(c.NNOTRANS)});
    if (e.dac.DAC_TYPE != DacType::None)
        summary_print(e,
              "(I7,' REFLECTIONS OBSCURED BY GASKET (FN.ILLUM.VOL. < ',F4.2,')',/,I7,"
              "' REFLECTIONS REJECTED WITH PSI OUTSIDE LIMITS')",
              {I(e.dac.NOBSCURED), e.dac.GASKET_FRACTION, I(e.dac.NPSIREJ)});
    summary_print(e,
          "(/,I7,' REFLECTIONS ARE OBSERVED AT ',F4.1,' I/SIGI',/,I7,' REFLECTIONS ARE UNOBSERVED AT ',F4.1,' I/SIGI')",
          {I(observed), m.LESSTHAN, I(c.NLESS), m.LESSTHAN});
    summary_print(e, kSeparator);

    int n = observed + c.NLESS;
    summary_print(e,
          "(/,15X,'THE ',I6,' INPUT REFLECTIONS GROUPED',' BY F^2/SIGMA(F^2) AND 2THETA',/,15X,"
          "'      (STANDARDS AND REJECTED REFLECTIONS EXCLUDED)',/)",
          {I(n)});
    summary_print(e, "(40X,'2THETA RANGE',/,18X,'  TOTAL  0-20  20-30 30-40',' 40-50 50-60 60-70 70-80 80-90 90-100 >100')");
    print_table(e, n, Statistics::kThetaClasses, "(5X,A6,' SIGMA: ',11I6)",
                [&](int si, int t) { return (long long)s.ISIGSUM[si][t]; });
    if (e.dac.DAC_TYPE != DacType::None) {
        static const char* const titles[2] = {
            "(/,15X,'THE ',I6,' INPUT REFLECTIONS GROUPED',' BY F^2/SIGMA(F^2) AND PSI IN I-BEAM ANVIL',/,15X,"
            "'      (STANDARDS AND REJECTED REFLECTIONS EXCLUDED)',/)",
            "(/,15X,'THE ',I6,' INPUT REFLECTIONS GROUPED',' BY F^2/SIGMA(F^2) AND PSI IN D-BEAM ANVIL',/,15X,"
            "'      (STANDARDS AND REJECTED REFLECTIONS EXCLUDED)',/)"};
        for (int table = 0; table < 2; ++table) {
            summary_print(e, titles[table], {I(n)});
            summary_print(e, "(40X,'PSI RANGE',/,18X,'  TOTAL  0-10  10-20 20-25',' 25-30 30-35 35-40  >40')");
            print_table(e, n, Statistics::kPsiClasses, "(5X,A6,' SIGMA: ',8I6)",
                        [&](int si, int p) { return (long long)s.IPSISUM[si][p][table]; });
        }
    }
    print_standards(e, s);
    print_ranges(e, c);
}

void print_completion(Engine& e) {
    print(e, "(/,A25,11('*'),'KOLVEX COMPLETED SUCCESFULLY',11('*'),A25)", {kStars25, kStars25});
}

}  // namespace kolvex
