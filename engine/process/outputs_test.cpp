// Field widths, classification, rescaling, listing and scale-factor lines of
// the reflection loop, on reflections filled in by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "fixed_format.h"
#include "include/codes.h"
#include "include/routines.h"
#include "process/outputs.h"
#include "process/process_test_support.h"
#include "services/staged_files.h"
#include "process/reflection_loop.h"

namespace kolvex {
namespace {

using testing::LoopEngine;

// One case of DYNAMIC_FT: the field width w, the value x, and the error flag and decimals the call
// must give back; why names the case in a failure message.
struct FtCase {
    const char* why;
    int w;
    double x;
    int err, d;
};

// Each case checks the decimals chosen for an Fw.d field. A sign, the point and any rounding all
// take places: -5.0 keeps four decimals ("-5.0000"), and 99999.96 at one decimal would round to
// 100000.0, eight characters, so it gets none. Both NaN and infinity report an error.
TEST(DynamicFt, DecimalsThatFitTheField) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const FtCase cases[] = {
        {"half keeps five decimals", 7, 0.5, 0, 5},
        {"three places before the point", 7, 123.456, 0, 3},
        {"five places", 7, 99999.0, 0, 1},
        {"six places and the point", 7, 999998.0, 0, 0},
        {"seven places do not fit", 7, 999999.0, 1, -1},
        {"just below the limit fails in double", 7, 999998.9995, 1, -1},
        {"a sign takes a place", 7, -5.0, 0, 4},
        {"zero", 7, 0.0, 0, 5},
        {"rounds up to 100000.0 at one decimal", 7, 99999.96, 0, 0},
        {"rounds up to 10.0000 at four decimals", 7, 9.99996, 0, 4},
        {"negative rounding across a power of ten", 7, -9999.96, 0, 0},
        {"negative too wide", 7, -100000.0, 1, -1},
        {"sigma of F in five columns", 5, 12345.0, 1, -1},
        {"amplitude in nine columns", 9, 1234.5678, 0, 4},
        {"not a number", 7, nan, 1, -1},
        {"infinite", 7, inf, 1, -1},
    };
    for (const auto& c : cases) {
        // Both start at -1, so a case whose err stays -1 shows that the call never set it; -1 is
        // also the decimals every failing case expects.
        int d = -1, err = -1;
        DYNAMIC_FT(c.w, c.x, d, err);
        EXPECT_EQ(err, c.err) << c.why;
        EXPECT_EQ(d, c.d) << c.why;
        // For every value that fits, the chosen decimals are checked against the formatter itself:
        // an F field too narrow for its value prints asterisks, so finding none shows the decimals
        // really fit.
        if (err == 0) {
            std::string f = rec::format1("(F" + std::to_string(c.w) + "." + std::to_string(d) + ")", {c.x});
            EXPECT_EQ(f.find('*'), std::string::npos) << c.why << ": " << f;
        }
    }
}

// Boundaries of the three statistics classes. An upper bound belongs to its own class (a ratio of
// 2.0 is class 2, and 100.5 is the first ratio in class 12). A positive F^2 over a zero sigma
// counts as the top class, while a negative or zero one and a NaN count as class 1. A 2theta of
// -25 lands in class 2, the class of 20.
TEST(Classes, SigmaThetaAndPsiBoundaries) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(sigma_class(0.5, 1.0), 1);
    EXPECT_EQ(sigma_class(1.0, 1.0), 2);
    EXPECT_EQ(sigma_class(2.0, 1.0), 2);     // each upper bound belongs to its class
    EXPECT_EQ(sigma_class(5.0, 1.0), 5);
    EXPECT_EQ(sigma_class(7.0, 1.0), 6);
    EXPECT_EQ(sigma_class(100.0, 1.0), 11);
    EXPECT_EQ(sigma_class(100.5, 1.0), 12);
    EXPECT_EQ(sigma_class(5.0, 0.0), 12);    // positive over a zero sigma
    EXPECT_EQ(sigma_class(-5.0, 0.0), 1);
    EXPECT_EQ(sigma_class(0.0, 0.0), 1);     // no ratio at all
    EXPECT_EQ(sigma_class(nan, 1.0), 1);
    EXPECT_EQ(theta_class(19.99), 1);
    EXPECT_EQ(theta_class(20.0), 2);
    EXPECT_EQ(theta_class(-25.0), 2);
    EXPECT_EQ(theta_class(99.9), 9);
    EXPECT_EQ(theta_class(150.0), 10);
    // psi_class takes radians, so the degree boundaries are converted here.
    const double deg = M_PI / 180.0;
    EXPECT_EQ(psi_class(9.9 * deg), 1);
    EXPECT_EQ(psi_class(10.1 * deg), 2);
    EXPECT_EQ(psi_class(22.0 * deg), 3);
    EXPECT_EQ(psi_class(39.0 * deg), 6);
    EXPECT_EQ(psi_class(60.0 * deg), 7);
    EXPECT_EQ(psi_class(nan), 1);
}

// The scale-factor name replaces the extension of the last path component with ".abs_scales", and
// the CIF name replaces it with "_kolvex.cif". A last component with no "." loses its stem: "run"
// gives the bare "abs_scales" and "_kolvex.cif". A dot in a directory ("run.v2") is left alone.
TEST(FileNames, ReplaceTheExtensionOfTheLastComponentOnly) {
    EXPECT_EQ(scale_file_name("/data/run_abs.hkl"), "/data/run_abs.abs_scales");
    EXPECT_EQ(scale_file_name("run"), "abs_scales");
    EXPECT_EQ(scale_file_name("/data/run.v2/out"), "/data/run.v2/abs_scales");
    EXPECT_EQ(cif_file_name("/data/run_abs.hkl"), "/data/run_abs_kolvex.cif");
    EXPECT_EQ(cif_file_name("run"), "_kolvex.cif");
    EXPECT_EQ(cif_file_name("/data/run.v2/out"), "/data/run.v2/_kolvex.cif");
    // A 300-character directory checks that the name is not cut to any fixed length. The expected
    // name is the path without its four characters ".hkl", followed by "_kolvex.cif".
    std::string long_dir = "/" + std::string(300, 'd') + "/x.hkl";
    EXPECT_EQ(cif_file_name(long_dir), long_dir.substr(0, long_dir.size() - 4) + "_kolvex.cif");
}

// Without satellites the closing record is fixed text. With NINDEX 2 it carries two more I4 zeros,
// and the IHQ values 1 and -1 set beforehand do not appear, because closing_record clears IHQ
// before it prints.
TEST(OutputRecords, ClosingRecordCarriesTheSatelliteFields) {
    Engine e;
    e.refl.NINDEX = 0;
    EXPECT_EQ(closing_record(e), "   0   0   0    0.00    0.00   0");
    e.refl.NINDEX = 2;
    e.refl.IHQ = {1, -1, 0};
    EXPECT_EQ(closing_record(e), "   0   0   0   0   0    0.00    0.00   0");
}

// In the Ormel layout, F = 123.45678 fills F9 with five decimals. A sigma of 12345 does not fit
// F5, so it is written as the cap "9999." with no decimals. IOBS 2 is the less-than code, and the
// angles print as F7.2.
TEST(OutputRecords, OrmelLayoutCapsSigmaAndKeepsAngles) {
    LoopEngine t(1);
    Reflection& r = t.e.refl;
    t.reflection(1, -2, 3, 0, 0);
    r.ANGL = {20.5, 10.25, -45.0, 120.0};
    r.NSEQ = 17;
    r.BETA = 0.25;
    Amplitude a{123.45678, 12345.0, 2};
    auto rec = output_record(t.e, a);
    ASSERT_TRUE(rec);
    //               h  k  l    F         sig   beta      iobs       2theta omega chi phi    nseq
    EXPECT_EQ(*rec, "  1 -2  3 123.45678 9999.   0.25000    2       20.50  10.25 -45.00 120.00   17");
    // -100 is below -99, the smallest index three columns hold, so the record is engaged but
    // empty.
    r.IH = {-100, 0, 1};                 // does not fit I3: no record of asterisks
    EXPECT_EQ(output_record(t.e, a), std::string());
    // IH is still -100 here, but F is checked before the indices, so an F of 1e9 that F9 cannot
    // hold gives nullopt, which makes the loop rescale.
    a.FO = 1.0e9;
    EXPECT_FALSE(output_record(t.e, a));
}

// A value that no field of the record holds is a fatal error naming it, not
// a record of asterisks, NaN or an infinity that a refinement would read.
TEST(OutputRecords, UnprintableValuesAreFatalErrorsNamingThem) {
    // One unprintable value: the output format of the engine, a setter that spoils one field of an
    // otherwise printable reflection, and the single error text expected.
    struct Row {
        const char* why;
        int oform;
        void (*set)(Reflection&);
        const char* error;
    };
    // 10000.0 needs eleven places in F10.5, and 100000 needs six digits in I5. The NaN
    // transmission uses format 4, the format whose records carry the four transmissions in the
    // test below.
    const Row rows[] = {
        {"beta beyond F10.5", 1, [](Reflection& r) { r.BETA = 10000.0; },
         "BETA OF REFLECTION 1 -2 3 CANNOT BE PRINTED IN THE OUTPUT DATA FILE: 10000"},
        {"an infinite beta", 1, [](Reflection& r) { r.BETA = HUGE_VAL; },
         "BETA OF REFLECTION 1 -2 3 CANNOT BE PRINTED IN THE OUTPUT DATA FILE: INF"},
        {"a sequence number beyond I5", 1, [](Reflection& r) { r.NSEQ = 100000; },
         "SEQUENCE NUMBER OF REFLECTION 1 -2 3 CANNOT BE PRINTED IN THE OUTPUT DATA FILE: 100000"},
        {"a transmission that is not a number", 4, [](Reflection& r) { r.TGAS = std::nan(""); },
         "T(GAS) OF REFLECTION 1 -2 3 CANNOT BE PRINTED IN THE OUTPUT DATA FILE: NAN"},
    };
    // Each row gets a fresh engine, so the abort flag and the error list show that row's failure
    // alone.
    for (const Row& row : rows) {
        LoopEngine t(row.oform);
        Reflection& r = t.e.refl;
        t.reflection(1, -2, 3, 10.0, 1.0);
        r.FSQ = 10.0, r.SIGFSQ = 1.0, r.BETA = 0.25;
        // With every transmission at 1.0, only the row's setter leaves a value that cannot be
        // printed.
        r.TXTL = r.TDAC = r.TGAS = r.TMED = 1.0;
        row.set(r);
        // The record is empty rather than nullopt: an unprintable value is a fatal error, not a
        // reason to rescale. The amplitude is only read by format 1.
        EXPECT_EQ(output_record(t.e, {3.0, 0.5, 1}), std::string()) << row.why;
        EXPECT_EQ(t.e.flags.IABORT, 1) << row.why;
        EXPECT_EQ(t.errors, std::vector<std::string>{row.error}) << row.why;
    }
}

// A format 4 record with one satellite index and the four transmission factors at the end.
TEST(OutputRecords, HklLayoutWithSatellitesAndTransmissions) {
    LoopEngine t(4);
    Reflection& r = t.e.refl;
    t.reflection(-3, 4, 5, 0, 0);
    r.NINDEX = 1;
    r.IHQ = {-1, 0, 0};
    r.FSQ = 0.5;
    r.SIGFSQ = 2.0e7;   // too wide: capped
    r.IBATCH = 123456;  // too wide for I4: clamped, not asterisks
    r.TXTL = 0.5, r.TDAC = 0.75, r.TGAS = 1.0, r.TMED = 0.125;
    auto rec = output_record(t.e, {});
    ASSERT_TRUE(rec);
    // The first 36 characters trace as follows: four I4 indices (16), " 0.50000" (F^2 at five
    // decimals), " 999999." (sigma 2e7, capped at 999999 with no decimals), then "9999", the batch
    // 123456 clamped to the I4 maximum.
    EXPECT_EQ(rec->substr(0, 36), "  -3   4   5  -1 0.50000 999999.9999");
    // The widths add up as 16 for the four indices, then 1+7+1+7+4 for F^2, sigma and batch, then
    // 6x8 for the direction cosines and 4x6 for the transmissions.
    EXPECT_EQ(rec->size(), 16u + 20 + 48 + 24);
    EXPECT_EQ(rec->substr(84), " 0.500 0.750 1.000 0.125");
    // The cap is written back into the reflection, not only into the record.
    EXPECT_EQ(r.SIGFSQ, 999999.0);
}

// --- the loop on hand-filled reflections ---------------------------------------

struct ClassCase {
    // One classification case: the input F^2, sigma and 2theta; the standard digit; the flags the
    // correction left in positions 3 and 4; the total factor; the NEGINT and NEGSIG settings; the
    // six flags expected afterwards; and whether a record is written.
    const char* why;
    double fsq, sig, two_theta;
    int istd;
    char f3, f4;          // flags the correction left
    double total;
    int negint, negsig;
    const char* flags;    // flags listed
    bool written;
};

TEST(ReflectionLoop, ClassificationFlagsAndWhatIsWritten) {
    const ClassCase cases[] = {
        {"ordinary", 100, 10, 30, 0, ' ', ' ', 0.5, 1, 1, "      ", true},
        {"less-than at zero threshold", 0, 10, 30, 0, ' ', ' ', 0.5, 1, 1, " L    ", true},
        {"outside 2theta, the T overwrites a D", 100, 10, 170, 0, 'D', ' ', 0.5, 1, 1, "  T   ", false},
        {"2theta exactly at the limit is inside", 100, 10, 160, 0, ' ', ' ', 0.5, 1, 1, "      ", true},
        {"beyond the anvil opening", 100, 10, 30, 0, 'D', ' ', 0.5, 1, 1, "  D   ", false},
        {"obscured by the gasket", 100, 10, 30, 0, ' ', 'O', 0.5, 1, 1, "   O  ", false},
        {"negative sigma rejected", 100, -10, 30, 0, ' ', ' ', 0.5, 1, -1, "    S ", false},
        {"negative sigma kept", 100, -10, 30, 0, ' ', ' ', 0.5, 1, 1, "      ", true},
        {"negative intensity rejected, never L", -50, 10, 30, 0, ' ', ' ', 0.5, -1, 1, "     N", false},
        {"negative intensity set to zero, still L", -50, 10, 30, 0, ' ', ' ', 0.5, 0, 1, " L   Z", true},
        {"several flags at once", -50, -10, 170, 0, ' ', ' ', 0.5, -1, -1, "  T SN", false},
        {"standard", 100, 10, 30, 2, ' ', ' ', 0.5, 1, 1, "I     ", false},
        {"standard digit 7 is an ordinary reflection", 100, 10, 30, 7, ' ', ' ', 0.5, 1, 1, "      ", true},
        {"no transmission: not an observation", 100, 10, 30, 0, ' ', ' ', 0.0005, 1, 1, "   X  ", false},
    };
    for (const auto& c : cases) {
        LoopEngine t;
        // A 2theta limit of 160 makes the 170-degree cases fall outside and the 160-degree case
        // sit exactly on it.
        t.e.model.TWOTHETA_MAX = 160.0;
        t.e.model.NEGINT = c.negint;
        t.e.model.NEGSIG = c.negsig;
        ReflectionLoop loop(t.e);
        loop.start_pass();
        t.reflection(1, 2, 3, c.fsq, c.sig, c.two_theta);
        t.e.refl.ISTD = c.istd;
        t.e.refl.F[2] = c.f3;
        t.e.refl.F[3] = c.f4;
        t.e.refl.TOTAL_SCALE = c.total;
        ASSERT_TRUE(loop.take_read_reflection());
        // No case needs rescaling, so every reflection ends with Next, whether it was written or
        // not.
        EXPECT_EQ(loop.classify_and_write(), ReflectionLoop::Outcome::Next) << c.why;
        EXPECT_EQ(std::string(t.e.refl.F.begin(), t.e.refl.F.end()), c.flags) << c.why;
        EXPECT_EQ(t.output().size(), c.written ? 1u : 0u) << c.why;
        EXPECT_EQ(loop.counts().NWRITTEN, c.written ? 1 : 0) << c.why;
        // The listing line ends with the flags.
        auto prt = t.print_file();
        ASSERT_FALSE(prt.empty()) << c.why;
        // The last six characters of the listing line are the flags, so every case also checks the
        // listing.
        EXPECT_EQ(prt.back().substr(prt.back().size() - 6), c.flags) << c.why;
        // Standard digit 7 is treated as an ordinary reflection, and the one warning it gives is
        // expected.
        if (c.istd == 7) {
            EXPECT_EQ(t.warnings.size(), 1u);
        }
        // A total factor of 0.0005 is below 0.001. The reflection is accepted but not written, and
        // the summary counts it on its own line.
        if (c.total < 0.001) {
            loop.end_of_data();
            auto summary = t.print_file();
            EXPECT_NE(std::find(summary.begin(), summary.end(),
                                "     1 REFLECTIONS REJECTED WITH TOTAL TRANSMISSION BELOW 0.001"),
                      summary.end());
        }
    }
}

// Dividing by the total factor 0.25 makes F^2 100 -> 400 and sigma 8 -> 32, printed as F7.3 and
// F7.4 before batch 1.
TEST(ReflectionLoop, CorrectedIntensityAndTheScaleFactorLine) {
    LoopEngine t;
    ReflectionLoop loop(t.e);
    loop.start_pass();
    t.reflection(1, 2, 3, 100.0, 8.0);
    t.e.refl.TOTAL_SCALE = 0.25;
    t.e.refl.TXTL = 0.5;
    t.e.refl.TDAC = 0.0;   // a zero factor has no reciprocal: 9999
    ASSERT_TRUE(loop.take_read_reflection());
    ASSERT_EQ(loop.classify_and_write(), ReflectionLoop::Outcome::Next);
    EXPECT_DOUBLE_EQ(t.e.refl.FSQ, 400.0);
    EXPECT_DOUBLE_EQ(t.e.refl.SIGFSQ, 32.0);
    ASSERT_EQ(t.output().size(), 1u);
    EXPECT_EQ(t.output()[0].substr(0, 32), "   1   2   3 400.000 32.0000   1");
    // The scale lines are buffered, so they are flushed before the file is read back.
    loop.scale_file().flush();
    auto scales = testing::read_lines(loop.scale_file().written_path());
    ASSERT_EQ(scales.size(), 1u);
    // The record's first blank is its control character.
    EXPECT_EQ(scales[0], "  1   2   3 400.000 32.0000   1     4.000     2.000  9999.000     1.000     1.000     "
                         "1.000     1.000     1.000           ");
}

// An index of -100 puts '-' in the first column. The blank put in front keeps it as data, so the
// line read back still starts "-100" in both the listing and the scale file.
TEST(ReflectionLoop, DataCharactersInTheControlColumnAreKept) {
    LoopEngine t;
    ReflectionLoop loop(t.e);
    loop.start_pass();
    t.reflection(-100, 2, 3, 100.0, 8.0);
    ASSERT_TRUE(loop.take_read_reflection());
    ASSERT_EQ(loop.classify_and_write(), ReflectionLoop::Outcome::Next);
    EXPECT_EQ(t.print_file().back().substr(0, 12), "-100   2   3");
    loop.scale_file().flush();
    EXPECT_EQ(testing::read_lines(loop.scale_file().written_path())[0].substr(0, 12), "-100   2   3");
}

TEST(ReflectionLoop, PageHeaderEvery53Lines) {
    LoopEngine t;
    ReflectionLoop loop(t.e);
    loop.start_pass();
    for (int i = 0; i < 107; ++i) {
        t.reflection(1, 0, i, 10.0, 1.0);
        ASSERT_TRUE(loop.take_read_reflection());
        ASSERT_EQ(loop.classify_and_write(), ReflectionLoop::Outcome::Next);
    }
    int headers = 0;
    for (const auto& l : t.print_file())
        if (l == loop.listing().header().substr(1)) ++headers;   // its first blank is the control character
    EXPECT_EQ(headers, 3);   // lines 1, 54 and 107
}

// Every block of a listing line fills the positions of its header text, for
// every set of optional blocks; the visible line is 72 characters without a
// cell and 132 with a cell and the four angles.
TEST(Listing, BlocksStandUnderTheirHeader) {
    // One set of optional listing blocks: the input form (1 gives four angles), the satellite
    // count, the cell type and the small-beam setting, with the visible line length they give.
    struct Case {
        const char* name;
        int inform, nindex, dac_type, smallbeam;
        std::size_t visible_length;
    };
    const Case cases[] = {
        {"hkl input", 2, 0, 0, 0, 72},
        {"four angles", 1, 0, 0, 0, 95},
        {"satellites", 2, 3, 0, 0, 84},
        {"cell, hkl input", 2, 0, 1, 0, 109},
        {"cell, four angles", 1, 0, 1, 0, 132},
        {"cell, small beam, satellites", 1, 3, 1, 1, 160},
    };
    // header text of a block -> the block as written for the reflection below
    const std::pair<std::string, std::string> blocks[] = {
        {"   M   N   O", "   7   8   9"},
        {"    FSQ    SIG(FSQ)   BETA    SCALE T(XTL)", "   1234.50    12.25   0.125   2.000 0.456 "},
        {" 2THETA  OMEGA     CHI     PHI", "  33.33  21.11   22.22   23.33"},
        {"  PSII     PSID    T(DAC)T(GAS)T(MED)", " 11.11[1] 12.12[2] 0.777 0.888 0.999 "},
        {"  VFACTOR", "    0.654"},
        {"  NSEQ", "  4321"},
    };
    // Every case fills every field, so only the blocks chosen by set_up_columns decide what the
    // line shows.
    for (const Case& c : cases) {
        LoopEngine t;
        t.e.files.INFORM = c.inform;
        t.e.dac.DAC_TYPE = c.dac_type;
        t.e.dac.SMALLBEAM = c.smallbeam;
        t.reflection(1, 2, -3, 1234.5, 12.25, 33.33);
        Reflection& r = t.e.refl;
        r.NINDEX = c.nindex;
        r.IHQ = {7, 8, 9};
        r.ANGL = {33.33, 21.11, 22.22, 23.33};
        r.FSQ = 1234.5;
        r.SIGFSQ = 12.25;
        r.BETA = 0.125;
        r.TOTAL_SCALE = 0.5;
        r.TXTL = 0.456;
        r.PSII = 11.11;
        r.PSID = 12.12;
        r.IANVILI = 1;
        r.IANVILD = 2;
        r.TDAC = 0.777;
        r.TGAS = 0.888;
        r.TMED = 0.999;
        r.VFACTOR = 0.654;
        r.NSEQ = 4321;
        Listing listing;
        listing.set_up_columns(t.e);
        listing.line(t.e);
        const std::string header = listing.header();
        const std::string line = " " + t.print_file().back();   // its control character back in front
        EXPECT_EQ(line.size() - 1, c.visible_length) << c.name;
        // The line has the control character back in front, and the header is still one wider: its
        // closing "  FLAGS" is seven characters against the six flags.
        EXPECT_EQ(line.size() + 1, header.size()) << c.name;   // "  FLAGS" is one wider than the six flags
        EXPECT_EQ(line.substr(0, 12), "   1   2  -3") << c.name;
        // A block is found by the position of its label in the header. Labels of blocks left out
        // of this case are not in the header and are skipped. SCALE prints 2.000, the reciprocal
        // of the 0.5 total factor.
        for (const auto& [label, block] : blocks) {
            const auto at = header.find(label);
            if (at == std::string::npos) continue;
            EXPECT_EQ(line.substr(at, block.size()), block) << c.name << ": " << label;
        }
    }
}

// An 'R' flag from the input drops the reflection when INTREJ is 1 and keeps it when INTREJ is 0.
// Either way it counts as flagged.
TEST(ReflectionLoop, RejectedInputFlagIsDroppedOrKept) {
    for (int intrej : {1, 0}) {
        LoopEngine t;
        t.e.model.INTREJ = intrej;
        ReflectionLoop loop(t.e);
        loop.start_pass();
        t.reflection(1, 1, 1, 10.0, 1.0);
        t.e.refl.FLAGS_IN[1] = 'R';
        EXPECT_EQ(loop.take_read_reflection(), intrej == 0);
        EXPECT_EQ(loop.counts().NFLAGGED, 1);
    }
}

// Three reflections fit; then F^2 = 5e6 cannot fit F7. Rescaling sets the divisor to 10 and warns
// once. It empties the output and scale files and restarts the counts and NSEQ, so the pass begins
// again from its first reflection.
TEST(ReflectionLoop, RescalingRewindsAndTruncatesTheOutputs) {
    LoopEngine t;
    ReflectionLoop loop(t.e);
    loop.start_pass();
    for (int i = 0; i < 3; ++i) {
        t.reflection(1, 0, i, 1000.0, 1.0);
        ASSERT_TRUE(loop.take_read_reflection());
        ASSERT_EQ(loop.classify_and_write(), ReflectionLoop::Outcome::Next);
    }
    t.reflection(2, 0, 0, 5.0e6, 1.0);
    ASSERT_TRUE(loop.take_read_reflection());
    ASSERT_EQ(loop.classify_and_write(), ReflectionLoop::Outcome::Rescale);
    ASSERT_TRUE(loop.rescale());
    EXPECT_EQ(loop.divisor(), 10.0);
    EXPECT_EQ(t.warnings.size(), 1u);
    EXPECT_TRUE(t.output().empty());
    loop.scale_file().flush();
    EXPECT_TRUE(testing::read_text(loop.scale_file().written_path()).empty());
    EXPECT_EQ(loop.counts().NREAD, 0);
    EXPECT_EQ(t.e.refl.NSEQ, 0);

    // The same reflection read again now gives 5e6/10 = 500000, which fits F7 with no decimals: "
    // 500000." at columns 12-19, right after the three I4 indices.
    t.reflection(2, 0, 0, 5.0e6, 1.0);
    ASSERT_TRUE(loop.take_read_reflection());
    ASSERT_EQ(loop.classify_and_write(), ReflectionLoop::Outcome::Next);
    auto out = t.output();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].substr(12, 8), " 500000.");
}

// An infinite F^2 never fits, so every pass asks to rescale. After six rescalings (divisor 10 up
// to 1e6) rescale refuses, and the run aborts with one error. The bound of 10 only stops a loop
// that never ends.
TEST(ReflectionLoop, RescalingStopsAtADivisorOfAMillion) {
    LoopEngine t;
    ReflectionLoop loop(t.e);
    loop.start_pass();
    int passes = 0;
    for (;;) {
        t.reflection(1, 1, 1, std::numeric_limits<double>::infinity(), 1.0);
        ASSERT_TRUE(loop.take_read_reflection());
        if (loop.classify_and_write() != ReflectionLoop::Outcome::Rescale) break;
        if (!loop.rescale()) break;
        ASSERT_LT(++passes, 10);
    }
    EXPECT_EQ(passes, 6);
    EXPECT_EQ(t.e.flags.IABORT, 1);
    EXPECT_EQ(t.errors.size(), 1u);
}

// Totals of 0.25 and 0.80 give ranges whose reciprocals print 1/0.8 = 1.25 and then 1/0.25 = 4.0.
// The crystal transmission is set equal to the total here, so its range line matches.
TEST(ReflectionLoop, SummaryRangesStandardsAndTables) {
    LoopEngine t;
    t.e.model.IMU = 1;
    ReflectionLoop loop(t.e);
    loop.start_pass();
    // Total corrections 0.25 and 0.80; a standard measured three times with
    // F = 10, 12, 14 (F^2 = 100, 144, 196), sigma(F) = 0.5 each.
    const double totals[] = {0.25, 0.80};
    for (double s : totals) {
        t.reflection(1, 1, 1, 50.0, 1.0, 45.0);
        t.e.refl.TOTAL_SCALE = s;
        t.e.refl.TXTL = s;
        ASSERT_TRUE(loop.take_read_reflection());
        loop.classify_and_write();
    }
    for (double f : {10.0, 12.0, 14.0}) {
        t.reflection(0, 0, 2, f * f, f, 20.0);
        t.e.refl.ISTD = 3;
        ASSERT_TRUE(loop.take_read_reflection());
        loop.classify_and_write();
    }
    loop.end_of_data();
    auto prt = t.print_file();
    auto has = [&](const std::string& s) {
        for (const auto& l : prt)
            if (l == s) return true;
        return false;
    };
    EXPECT_TRUE(has("       RANGE OF TOTAL CORRECTIONS:            0.250     0.800     1.250     4.000"));
    // For the standard, the sample variance is ((10-12)^2 + 0 + (14-12)^2)/2 = 4, so sd = 2. P
    // takes off the squared mean sigma 0.25 before dividing by the mean: sqrt(3.75)/12. The
    // leading control character is dropped for the comparison.
    EXPECT_TRUE(has("       RANGE OF CRYSTAL TRANSMISSION:         0.250     0.800     1.250     4.000"));
    // mean 12, sample sd 2, mean sigma(F) 0.5, P = sqrt(4 - 0.25) / 12
    EXPECT_TRUE(has(rec::format1("(I7,I9,5F11.3)", {3LL, 3LL, 12.0, 2.0, 10.0, 14.0, std::sqrt(3.75) / 12.0})
                        .substr(1)));
    EXPECT_TRUE(has("     2 REFLECTIONS ARE OBSERVED AT  0.0 I/SIGI"));
    EXPECT_TRUE(has("     3 STANDARD REFLECTIONS"));
    // Both accepted reflections: F^2/sigma = 50 (class 10), 2theta 45 (class 4).
    EXPECT_TRUE(has("     40-49 SIGMA:      2     0     0     0     2     0     0     0     0     0     0"));
    EXPECT_TRUE(has("          TOTALS:      2     0     0     0     2     0     0     0     0     0     0"));
    EXPECT_TRUE(has("     CUMULATIVE TOTALS:      0     0     0     2     2     2     2     2     2     2"));
    // The completion line follows once the outputs are stored: 36 stars on
    // each side, the first of them the control character.
    print_completion(t.e);
    prt = t.print_file();
    EXPECT_EQ(prt.back(), std::string(35, '*') + "KOLVEX COMPLETED SUCCESFULLY" + std::string(36, '*'));
}

// An empty pass in format 3 writes only the closing record and leaves the total range at its start
// values (1.0 above 0.001). It warns once that nothing was read.
TEST(ReflectionLoop, EmptyPassKeepsTheStartValues) {
    LoopEngine t(3);
    ReflectionLoop loop(t.e);
    loop.start_pass();
    loop.end_of_data();
    EXPECT_EQ(t.output(), std::vector<std::string>{"   0   0   0    0.00    0.00   0"});
    EXPECT_EQ(t.e.totals.TOTMIN, 1.0);
    EXPECT_EQ(t.e.totals.TOTMAX, 0.001);
    EXPECT_EQ(t.warnings, std::vector<std::string>{
                              "NO REFLECTION WAS READ FROM THE INPUT DATA FILE: THE OUTPUT DATA FILE HOLDS NONE"});
}

// With no accepted reflection the ranges took no value: "?" in every column,
// not the start values (a minimum above its maximum, or asterisks).
TEST(Summary, RangesWithoutAnAcceptedReflectionAreUnknown) {
    // The model, gasket, cell and small-beam settings make every range line appear. Without an
    // accepted reflection each prints "?". The volume line shows only two "?" after 20 blanks, and
    // no error is raised.
    LoopEngine t;
    t.e.model.IMU = 1;
    t.e.model.IGASKET = 1;
    t.e.dac.DAC_TYPE = DacType::FlatPlate;
    t.e.dac.SMALLBEAM = 1;
    ReflectionLoop loop(t.e);
    loop.start_pass();
    Statistics s;
    s.clear();
    print_summary(t.e, loop.counts(), s);
    auto prt = t.print_file();
    const std::string unknown = "         ?         ?         ?         ?";
    for (const char* label : {"RANGE OF CRYSTAL TRANSMISSION:    ", "RANGE OF DAC TRANSMISSION:        ",
                              "RANGE OF GASKET TRANSMISSION:     ", "RANGE OF MEDIA TRANSMISSION:      ",
                              "RANGE OF TOTAL CORRECTIONS:       "})
        EXPECT_NE(std::find(prt.begin(), prt.end(), "       " + std::string(label) + unknown), prt.end()) << label;
    EXPECT_NE(std::find(prt.begin(), prt.end(),
                        "       RANGE OF ILLUMINATED VOLUME:      " + std::string(20, ' ') + "         ?         ?"),
              prt.end());
    EXPECT_TRUE(t.errors.empty());
}

}  // namespace
}  // namespace kolvex

namespace kolvex {
namespace {

// A kept correction taken again on a rescaling pass prints its medium paths
// again, while its warnings were given once for the whole run.
TEST(TakeFactors, MediumPathsRepeatWarningsDoNot) {
    // Taking the same kept result twice prints its two negative medium paths each time (4 lines),
    // while the psi warning appears only once for the run.
    testing::LoopEngine t;
    FactorResult kept;
    kept.factors.TXTL = 0.5;
    kept.messages.psi_beyond_cell_body = true;
    kept.messages.negative_medium_paths = {-1.0, -2.5};
    take_factors(t.e, kept);
    take_factors(t.e, kept);
    EXPECT_EQ(t.e.refl.TXTL, 0.5);
    EXPECT_EQ(t.warnings.size(), 1u);
    int paths = 0;
    for (const std::string& line : t.print_file())
        paths += line.find("NEXT REFLECTION HAS PATH IN PRESSURE MEDIUM CALCULATED AS") != std::string::npos;
    EXPECT_EQ(paths, 4);
    EXPECT_TRUE(t.errors.empty());
}

}  // namespace
}  // namespace kolvex

namespace kolvex {
namespace {

TEST(CifBlock, SphereWithAWideAbsorptionCoefficient) {
    testing::LoopEngine t(2, "sphere_abs.hkl");
    Engine& e = t.e;
    e.model.IMU = 1;
    // MU is given here as 0.123456 and printed as 123.456, which is too wide for F6.3, so the CIF
    // takes it in a wider field.
    e.model.MU = 0.123456;          // 123.456 per mm does not fit F6.3
    e.model.MODEL_TYPE = Model::Sphere;
    e.model.SPHERE_RADIUS = 50.0;
    // A sphere uses the first NPT value on every axis: 16 x 16 x 16 = 4096 grid points.
    e.model.NPT = {16, 8, 8};       // the sphere takes NPT(1) on every axis
    e.totals.TOTMIN = 0.25;
    e.totals.TOTMAX = 0.8;
    WRITE_CIF_KOLVEX(e);
    std::string why;
    // The CIF is written under a temporary name; it is read back only after commit_outputs has
    // moved it to sphere_abs_kolvex.cif.
    const FolderLocks locks(commit_members(e, {}), CommitLock::Wait::Yes);
    ASSERT_TRUE(commit_outputs(e, locks, {}, why)) << why;
    auto cif = testing::read_lines(t.dir / "sphere_abs_kolvex.cif");
    auto has = [&](const std::string& s) { return std::find(cif.begin(), cif.end(), s) != cif.end(); };
    EXPECT_TRUE(has("_exptl_absorpt_coefficient_mu      123.456"));
    EXPECT_TRUE(has("_exptl_absorpt_correction_T_max    0.800"));
    EXPECT_TRUE(has("_exptl_absorpt_correction_T_min    0.250"));
    EXPECT_TRUE(has("of 16 x 16 x 16 points =  4096 total grid points"));
    EXPECT_TRUE(has("_exptl_crystal_size_rad             0.050000"));
    EXPECT_TRUE(has("#              generated by Kolvex v 7.30"));
    EXPECT_TRUE(t.warnings.empty());
}

// In a directory that does not exist, the CIF and the scale file each warn once with the system's
// reason. The second WRITE_REFLECTION_SCALES does not try the open again, and open_state stays at
// -1.
TEST(CifBlock, FilesThatCannotBeOpenedAreWarnedAboutOnce) {
    testing::LoopEngine t(2);
    t.e.files.FNAME[3] = (t.dir / "missing" / "run.hkl").string();
    WRITE_CIF_KOLVEX(t.e);
    ASSERT_EQ(t.warnings.size(), 1u);
    EXPECT_EQ(t.warnings[0], "ERROR OPENING CIF FILE " + (t.dir / "missing" / "run_kolvex.cif").string() +
                                 " - NOT WRITTEN: No such file or directory");
    ScaleFactorFile scales;
    scales.WRITE_REFLECTION_SCALES(t.e, 1);
    scales.WRITE_REFLECTION_SCALES(t.e, 1);
    ASSERT_EQ(t.warnings.size(), 2u);
    EXPECT_EQ(t.warnings[1], "ERROR OPENING ABS_SCALES FILE " + (t.dir / "missing" / "run.abs_scales").string() +
                                 " - NOT WRITTEN: No such file or directory");
    EXPECT_EQ(scales.open_state(), -1);
}

}  // namespace
}  // namespace kolvex

namespace kolvex {
namespace {

// A full disk behind every file: each failure is a warning, once per file.
TEST(WriteFailures, OutputScaleAndCifFilesWarn) {
    // /dev/full accepts opens but fails every write. The output stream is pointed at it, and
    // symlinks send the scale and CIF files there too. Three reflections still give exactly one
    // warning per file.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    testing::LoopEngine t;
    std::fclose(t.e.io->out);
    t.e.io->out = std::fopen("/dev/full", "w");
    std::filesystem::create_symlink("/dev/full", t.dir / "run.abs_scales");
    std::filesystem::create_symlink("/dev/full", t.dir / "run_kolvex.cif");
    t.e.model.IMU = 1;
    ReflectionLoop loop(t.e);
    loop.start_pass();
    for (int i = 0; i < 3; ++i) {
        t.reflection(1, 1, i, 10.0, 1.0);
        ASSERT_TRUE(loop.take_read_reflection());
        loop.classify_and_write();
    }
    loop.end_of_data();
    WRITE_CIF_KOLVEX(t.e);
    auto count = [&](const std::string& start) {
        return std::count_if(t.warnings.begin(), t.warnings.end(),
                             [&](const std::string& w) { return w.rfind(start, 0) == 0; });
    };
    EXPECT_EQ(count(" ERROR WRITING A REFLECTION TO THE OUTPUT DATAFILE"), 1);
    EXPECT_EQ(count("ERROR WRITING TO ABS_SCALES FILE "), 1);
    EXPECT_EQ(count("ERROR WRITING CIF FILE "), 1);
}

// Reciprocals of the ranges stay numbers when a minimum is zero.
TEST(Summary, ZeroMinimumHasNoInfiniteReciprocal) {
    // A zero minimum would have an infinite reciprocal; it prints as 9999.000, while 1/0.5 prints
    // 2.000.
    testing::LoopEngine t;
    ReflectionLoop loop(t.e);
    loop.start_pass();
    t.e.totals.TOTMIN = 0.0;
    t.e.totals.TOTMAX = 0.5;
    Statistics s;
    s.clear();
    print_summary(t.e, loop.counts(), s);
    auto prt = t.print_file();
    EXPECT_EQ(prt.back(), "       RANGE OF TOTAL CORRECTIONS:            0.000     0.500     2.000  9999.000");
}

// An anvil minimum below 0.001 but above the 0.0001 floor is listed with its
// own reciprocal: 1/0.0004 = 2500.
TEST(Summary, SmallAnvilMinimumKeepsItsReciprocal) {
    testing::LoopEngine t;
    t.e.dac.DAC_TYPE = DacType::FlatPlate;
    ReflectionLoop loop(t.e);
    loop.start_pass();
    // 0.0004 prints as 0.000 in F10.3, but its reciprocal is the real 2500, not the 9999 used for
    // zero. The total range is set too, so that the ranges count as defined.
    t.e.totals.TDACMIN = 0.0004;
    t.e.totals.TDACMAX = 0.5;
    t.e.totals.TOTMIN = 0.0004;   // as an accepted reflection leaves them: the ranges are defined
    t.e.totals.TOTMAX = 0.5;
    Statistics s;
    s.clear();
    print_summary(t.e, loop.counts(), s);
    auto prt = t.print_file();
    EXPECT_NE(std::find(prt.begin(), prt.end(),
                        "       RANGE OF DAC TRANSMISSION:             0.000     0.500     2.000  2500.000"),
              prt.end());
}

}  // namespace
}  // namespace kolvex
