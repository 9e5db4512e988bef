// The engine program run end to end on small reflection files: every input
// format to every output format, rescaling, an empty input, the CIF block
// checked by gemmi, and the corrected hkl file read back by an independent
// column reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/engine_dir.h"
#include "support/realdata.h"

namespace fs = std::filesystem;

namespace {

const fs::path kFixtures = fs::path(KOLVEX_FIXTURE_DIR) / "outputs";

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> lines_of(const fs::path& p) {
    std::ifstream in(p);
    std::vector<std::string> v;
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
}

// One engine run in its own directory, with the configuration naming the files.
struct EngineRun {
    kolvex::test::EngineDir engine_dir;
    fs::path dir = engine_dir.path();
    fs::path out;
    explicit EngineRun(const std::string&) {}
    void go(const fs::path& exp, const fs::path& input, int inform, int oform, const std::string& out_name = "out.hkl") {
        out = dir / out_name;
        engine_dir.write_config({.exp = exp.string(), .print = (dir / "run.prt").string(), .input = input.string(),
                                 .output = out.string(), .inform = inform, .oform = oform});
        auto run = engine_dir.run();
        EXPECT_EQ(run.status, 0);
        EXPECT_FALSE(run.timed_out);
    }
    std::vector<std::string> print() const { return lines_of(dir / "run.prt"); }
    std::vector<std::string> output() const { return lines_of(out); }
    fs::path scales() const { return out.parent_path() / (out.stem().string() + ".abs_scales"); }
    fs::path cif() const { return out.parent_path() / (out.stem().string() + "_kolvex.cif"); }
    bool error_log() const { return fs::exists(dir / "kolvex_error.log"); }
    // Another program, run without a shell in the same directory.
    int program(const std::string& name, const std::vector<std::string>& args) const {
        for (const char* d : {"/usr/bin/", "/usr/local/bin/", "/bin/"})
            if (fs::exists(std::string(d) + name)) return engine_dir.run_program(std::string(d) + name, args).status;
        return 127;
    }
};

int summary_number(const std::vector<std::string>& prt, const std::string& text);


int count_containing(const std::vector<std::string>& lines, const std::string& s) {
    int n = 0;
    for (const auto& l : lines)
        if (l.find(s) != std::string::npos) ++n;
    return n;
}

int summary_number(const std::vector<std::string>& prt, const std::string& text) {
    for (auto it = prt.rbegin(); it != prt.rend(); ++it)
        if (it->find(text) != std::string::npos) return std::stoi(it->substr(0, it->find(text)));
    return -1;
}

// Listing lines of the last pass: between its last page header and the
// summary, the lines that end in a reflection number and six flags.
bool is_listing_line(const std::string& l) {
    if (l.size() < 20) return false;
    std::string nseq = l.substr(l.size() - 12, 6);
    std::size_t first = nseq.find_first_not_of(' ');
    return first != std::string::npos && nseq.find_first_not_of("0123456789", first) == std::string::npos;
}
int listing_lines(const std::vector<std::string>& prt) {
    std::size_t end = prt.size();
    for (std::size_t i = 0; i < prt.size(); ++i)
        if (prt[i].find("*** SUMMARY OF RESULTS ***") != std::string::npos) end = i;
    int n = 0;
    for (std::size_t i = 0; i < end; ++i) {
        if (prt[i].find("REWINDING DATASET AND RESCALING") != std::string::npos) n = 0;   // a new pass
        else if (is_listing_line(prt[i])) ++n;
    }
    return n;
}

// An hkl record read by columns, as the refinement programs read it.
struct HklRecord {
    int h, k, l, batch;
    double fsq, sig;
    std::vector<double> dc;
};
HklRecord read_hkl(const std::string& s) {
    HklRecord r;
    r.h = std::stoi(s.substr(0, 4));
    r.k = std::stoi(s.substr(4, 4));
    r.l = std::stoi(s.substr(8, 4));
    r.fsq = std::stod(s.substr(12, 8));
    r.sig = std::stod(s.substr(20, 8));
    r.batch = std::stoi(s.substr(28, 4));
    for (int i = 0; i < 6 && 32 + 8 * i + 8 <= int(s.size()); ++i) r.dc.push_back(std::stod(s.substr(32 + 8 * i, 8)));
    return r;
}

struct Invariants {
    int accepted, observed, less_than;
};
Invariants check_invariants(const EngineRun& r, int oform) {
    auto prt = r.print();
    int observed = summary_number(prt, " REFLECTIONS ARE OBSERVED AT");
    int unobserved = summary_number(prt, " REFLECTIONS ARE UNOBSERVED AT");
    int accepted = observed + unobserved;
    EXPECT_EQ(int(r.output().size()), accepted + (oform == 1 ? 0 : 1));
    EXPECT_EQ(int(lines_of(r.scales()).size()), listing_lines(prt));
    return {accepted, observed, unobserved};
}

// --- every input format to every output format ------------------------------------

TEST(OutputsEndToEnd, EveryInputFormatToEveryOutputFormat) {
    std::map<int, std::string> hkl_output;
    for (int inform : {1, 2, 3}) {
        for (int oform : {1, 2, 3, 4}) {
            SCOPED_TRACE("input " + std::to_string(inform) + " output " + std::to_string(oform));
            EngineRun r("fmt" + std::to_string(inform) + std::to_string(oform));
            fs::path input = kFixtures / (inform == 1 ? "refl.int" : "refl.hkl");
            r.go(kFixtures / "sphere.exp", input, inform, oform);
            // Format 1 has columns for omega, chi and phi, which the hkl formats
            // do not hold: the run says once that they are written as 0.00.
            const bool angles_missing = oform == 1 && inform != 1;
            EXPECT_EQ(r.error_log(), angles_missing);
            EXPECT_EQ(count_containing(r.print(), "OMEGA, CHI AND PHI ARE NOT IN INPUT FORMAT " + std::to_string(inform) +
                                                      ": OUTPUT FORMAT 1 WRITES THEM AS 0.00"),
                      angles_missing ? 1 : 0);
            Invariants inv = check_invariants(r, oform);
            // The fixture: the 2theta reflection beyond 60 degrees is rejected;
            // format 1 adds two standards and drops one flagged R.
            EXPECT_EQ(inv.accepted, 8);
            auto prt = r.print();
            EXPECT_EQ(summary_number(prt, " REFLECTIONS REJECTED WITH 2THETA OUTSIDE LIMITS"), 1);
            EXPECT_EQ(summary_number(prt, " STANDARD REFLECTIONS"), inform == 1 ? 2 : 0);
            EXPECT_EQ(summary_number(prt, " REFLECTIONS FLAGGED REJECTED IN INPUT FILE"), inform == 1 ? 1 : 0);
            EXPECT_EQ(count_containing(prt, "STANDARDS:"), inform == 1 ? 1 : 0);
            if (oform == 2 || oform == 3) hkl_output[inform * 10 + oform] = slurp(r.out);
            if (oform == 4) {
                for (const auto& l : r.output()) EXPECT_TRUE(l.size() == 104 || l.rfind("   0   0   0", 0) == 0) << l;
            }
        }
    }
    EXPECT_EQ(hkl_output[12], hkl_output[13]);
    EXPECT_EQ(hkl_output[22], hkl_output[23]);
    EXPECT_EQ(hkl_output[22], hkl_output[32]);
}

// Flags of rejected, standard, less-than and zeroed reflections, as the
// scale-factor file shows them; the reflection flagged R in the input is absent.
TEST(OutputsEndToEnd, FlagsOfEachKindOfReflection) {
    EngineRun r("flags");
    r.go(kFixtures / "sphere.exp", kFixtures / "refl.int", 1, 2);
    std::map<std::string, std::vector<std::string>> by_hkl;   // flags, in file order
    std::map<std::string, std::vector<std::string>> totals;
    for (const auto& l : lines_of(r.scales())) {
        ASSERT_GE(l.size(), 122u) << l;
        // The control character is gone: h k l in columns 1-11, the flags last.
        by_hkl[l.substr(0, 11)].push_back(l.substr(l.size() - 6));
        totals[l.substr(0, 11)].push_back(l.substr(31, 10));
    }
    using V = std::vector<std::string>;
    EXPECT_EQ(by_hkl["  0   0   2"], (V{"I     ", "I     "}));
    EXPECT_EQ(totals["  0   0   2"], (V{"     0.000", "     0.000"}));
    EXPECT_EQ(by_hkl[" -9  -1  -2"], V{"  T   "});
    EXPECT_EQ(by_hkl["  1   1   1"], V{" L   Z"});    // negative intensity set to zero
    EXPECT_EQ(by_hkl["  3  -2   1"], V{" L    "});    // 15.25 < 2 x 7.75
    EXPECT_EQ(by_hkl["  1   0   0"], V{"      "});
    EXPECT_EQ(by_hkl.count("  1   2   3"), 0u);
}

// The reflection flagged R is dropped as it is read (rejected reflections
// are deleted by default), so its angles are never used: with all four
// blank the run gives the same output and scale-factor file as with them.
TEST(OutputsEndToEnd, DroppedReflectionNeedsNoAngles) {
    const std::string listing = slurp(kFixtures / "refl.int");
    const std::string flagged = "  1  2  3 21.9114  0.0000  35.807  37.667";
    const std::size_t at = listing.find(flagged);
    ASSERT_NE(at, std::string::npos);
    EngineRun whole("whole"), blank("blank");
    whole.go(kFixtures / "sphere.exp", kFixtures / "refl.int", 1, 2);
    blank.engine_dir.write("blank.int", listing.substr(0, at + 9) + std::string(32, ' ') + listing.substr(at + 41));
    blank.go(kFixtures / "sphere.exp", blank.dir / "blank.int", 1, 2);
    EXPECT_EQ(slurp(blank.out), slurp(whole.out));
    EXPECT_EQ(slurp(blank.scales()), slurp(whole.scales()));
    EXPECT_EQ(summary_number(blank.print(), " REFLECTIONS FLAGGED REJECTED IN INPUT FILE"), 1);
}

// One satellite index on every line: it follows h k l in every file.
TEST(OutputsEndToEnd, SatelliteIndexCarriedThrough) {
    EngineRun r("satellites");
    r.go(kFixtures / "nomodel.exp", kFixtures / "satellites.hkl", 2, 4);
    auto in = lines_of(kFixtures / "satellites.hkl");
    auto out = r.output();
    ASSERT_EQ(out.size(), 5u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(out[i].substr(0, 16), in[i].substr(0, 16));
        EXPECT_EQ(out[i].size(), 108u);
    }
    EXPECT_EQ(out[4], "   0   0   0   0    0.00    0.00   0");
    EXPECT_EQ(count_containing(r.print(), "   M   N   O    FSQ    SIG(FSQ)"), 1);
    auto scales = lines_of(r.scales());
    ASSERT_EQ(scales.size(), 4u);
    EXPECT_EQ(scales[0].substr(0, 23), in[0].substr(1, 15) + "   0   0");   // all three of M N O
}

// Incident and diffracted cosines on a reciprocal axis add up to lambda h_i / a_i
// for an orthogonal cell: (k1 - k0) / lambda is the reciprocal-lattice vector.
TEST(OutputsEndToEnd, CosinesFromFourCircleAnglesObeyTheLaueCondition) {
    EngineRun r("laue");
    r.go(kFixtures / "nomodel.exp", kFixtures / "refl.int", 1, 2);
    const double lambda = 0.71073, cell[3] = {5.4310, 6.1020, 7.8870};
    auto out = r.output();
    ASSERT_GT(out.size(), 5u);
    for (std::size_t i = 0; i + 1 < out.size(); ++i) {
        HklRecord rec = read_hkl(out[i]);
        ASSERT_EQ(rec.dc.size(), 6u);
        const int hkl[3] = {rec.h, rec.k, rec.l};
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(rec.dc[2 * a] + rec.dc[2 * a + 1], lambda * hkl[a] / cell[a], 2e-4) << out[i];
    }
}

// The corrected file read back: without a crystal model nothing changes, so
// indices, intensities, sigmas, batches and cosines come back as given.
TEST(OutputsEndToEnd, HklOutputReadsBackAsTheInput) {
    EngineRun r("readback");
    r.go(kFixtures / "nomodel.exp", kFixtures / "refl.hkl", 2, 2);
    auto in = lines_of(kFixtures / "refl.hkl");
    auto out = r.output();
    std::vector<HklRecord> expected;
    for (const auto& l : in) {
        HklRecord rec = read_hkl(l);
        if (rec.h == 0 && rec.k == 0 && rec.l == 0) break;
        if (rec.h == -9) continue;   // beyond the 2theta limit
        expected.push_back(rec);
    }
    ASSERT_EQ(out.size(), expected.size() + 1);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        HklRecord got = read_hkl(out[i]);
        EXPECT_EQ(got.h, expected[i].h);
        EXPECT_EQ(got.k, expected[i].k);
        EXPECT_EQ(got.l, expected[i].l);
        EXPECT_EQ(got.batch, expected[i].batch);
        EXPECT_NEAR(got.fsq, expected[i].fsq, 0.005);
        EXPECT_NEAR(got.sig, expected[i].sig, 0.005);
        ASSERT_EQ(got.dc.size(), 6u);
        for (int a = 0; a < 6; ++a) EXPECT_NEAR(got.dc[a], expected[i].dc[a], 1.1e-5) << out[i];
    }
    EXPECT_EQ(out.back(), "   0   0   0    0.00    0.00   0");

    // And the engine itself takes its own output as input again.
    EngineRun again("readback2");
    again.go(kFixtures / "nomodel.exp", r.out, 2, 2);
    EXPECT_EQ(slurp(again.out), slurp(r.out));
}

// A real data set (DIALS export in the SHELX layout, columns beyond 80, no
// closing line) read and written back without a crystal model: nothing changes
// but the closing line that is added.
TEST(OutputsEndToEnd, RealHklFileReadsBack) {
    KOLVEX_NEEDS_REAL_FILES("sadabs/integrated.sad");
    const fs::path real = kolvex::test::real_file("sadabs/integrated.sad");
    EngineRun r("real");
    r.go(kFixtures / "lysozyme.exp", real, 2, 2);
    auto in = lines_of(real);
    auto out = r.output();
    ASSERT_EQ(out.size(), in.size() + 1);
    double worst = 0.0;
    for (std::size_t i = 0; i < in.size(); ++i) {
        HklRecord a = read_hkl(in[i].substr(0, 80)), b = read_hkl(out[i]);
        ASSERT_EQ(std::vector<int>({a.h, a.k, a.l, a.batch}), std::vector<int>({b.h, b.k, b.l, b.batch})) << out[i];
        EXPECT_NEAR(a.fsq, b.fsq, 0.005) << out[i];
        EXPECT_NEAR(a.sig, b.sig, 0.005) << out[i];
        for (int c = 0; c < 6; ++c) worst = std::max(worst, std::fabs(a.dc[c] - b.dc[c]));
    }
    EXPECT_LT(worst, 1.1e-5);
    EXPECT_EQ(out.back(), "   0   0   0    0.00    0.00   0");
}

// --- rescaling and the empty input --------------------------------------------------

TEST(OutputsEndToEnd, StrongDataSetIsRescaledOnce) {
    EngineRun r("strong");
    r.go(kFixtures / "strong.exp", kFixtures / "strong.hkl", 2, 2);
    auto out = r.output();
    ASSERT_EQ(out.size(), 4u);
    // SCALE 4 and one division by 10: 250 -> 100, 500000 -> 200000.
    EXPECT_NEAR(read_hkl(out[0]).fsq, 100.0, 1e-9);
    EXPECT_NEAR(read_hkl(out[1]).fsq, 200000.0, 1e-9);
    EXPECT_NEAR(read_hkl(out[1]).sig, 12.08, 1e-9);
    auto prt = r.print();
    EXPECT_EQ(count_containing(prt, "REWINDING DATASET AND RESCALING OUTPUT BY FACTOR OF 10 TO FIT FILE FORMAT"), 1);
    EXPECT_EQ(count_containing(prt, "INTENSITY DATA HAVE BEEN RESCALED BY A TOTAL FACTOR OF    40.0000"), 1);
    // The abandoned pass keeps its two listing lines; the last pass lists all three.
    EXPECT_EQ(count_containing(prt, "    FSQ    SIG(FSQ)"), 2);
    EXPECT_EQ(lines_of(r.scales()).size(), 3u);
    EXPECT_TRUE(r.error_log());
    check_invariants(r, 2);

    // With a crystal model the repeated pass lists the same factors: everything
    // after the two intensity columns is the same in both passes.
    EngineRun s("strong_sphere");
    s.go(kFixtures / "strong_sphere.exp", kFixtures / "strong.hkl", 2, 2);
    std::vector<std::string> first_reflection;
    for (const auto& l : s.print())
        if (is_listing_line(l) && l.rfind("  1   0   0", 0) == 0) first_reflection.push_back(l);
    ASSERT_EQ(first_reflection.size(), 2u);
    EXPECT_EQ(first_reflection[0].substr(30), first_reflection[1].substr(30));
    EXPECT_NE(first_reflection[0].substr(0, 30), first_reflection[1].substr(0, 30));
}

TEST(OutputsEndToEnd, EmptyInputWritesTheClosingRecordAndNoRange) {
    for (int oform : {1, 2, 4}) {
        EngineRun r("empty" + std::to_string(oform));
        r.go(kFixtures / "sphere.exp", kFixtures / "empty.hkl", 2, oform);
        auto out = r.output();
        if (oform == 1)
            EXPECT_TRUE(out.empty());
        else
            EXPECT_EQ(out, std::vector<std::string>{"   0   0   0    0.00    0.00   0"});
        auto prt = r.print();
        EXPECT_EQ(summary_number(prt, " REFLECTIONS READ IN FROM FILE -"), 0);
        EXPECT_EQ(count_containing(prt, "    FSQ    SIG(FSQ)"), 0);
        std::string cif = slurp(r.cif());
        EXPECT_NE(cif.find("_exptl_absorpt_correction_T_max        ?"), std::string::npos) << cif;
        EXPECT_NE(cif.find("_exptl_absorpt_correction_T_min        ?"), std::string::npos);
    }
}

// --- the CIF block --------------------------------------------------------------------

bool gemmi_validates(const EngineRun& r, std::string& whole_text) {
    fs::path whole = r.dir / "whole.cif";
    whole_text = "data_kolvex_test\n" + slurp(r.cif());
    std::ofstream(whole) << whole_text;
    return r.program("gemmi", {"validate", whole.string()}) == 0;
}

TEST(OutputsEndToEnd, CifBlockPassesGemmiAndItsNumbersParse) {
    if (EngineRun("gemmi").program("gemmi", {"--version"}) != 0) GTEST_SKIP() << "gemmi not installed";
    struct Case {
        const char* name;
        fs::path exp, input;
    } cases[] = {
        {"sphere", kFixtures / "sphere.exp", kFixtures / "refl.hkl"},
        {"none", kFixtures / "nomodel.exp", kFixtures / "refl.hkl"},
        {"dac", fs::path(KOLVEX_SOURCE_DIR) / "examples/highpressure/hp.exp", kFixtures / "hp_part.hkl"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineRun r(std::string("cif_") + c.name);
        r.go(c.exp, c.input, 2, 2);
        ASSERT_TRUE(fs::exists(r.cif()));
        std::string report;
        EXPECT_TRUE(gemmi_validates(r, report)) << report;
        // Every value of a numeric item parses.
        for (const auto& l : lines_of(r.cif())) {
            for (const char* item : {"_exptl_absorpt_coefficient_mu", "_exptl_absorpt_correction_T_max",
                                     "_exptl_absorpt_correction_T_min", "_exptl_crystal_size_rad"}) {
                if (l.rfind(item, 0) != 0) continue;
                std::string value = l.substr(std::string(item).size());
                EXPECT_NO_THROW((void)std::stod(value)) << l;
            }
        }
        if (std::string(c.name) == "sphere") {
            std::string cif = slurp(r.cif());
            EXPECT_NE(cif.find("_exptl_absorpt_coefficient_mu       2.500"), std::string::npos) << cif;
            EXPECT_NE(cif.find("_exptl_crystal_size_rad             0.040000"), std::string::npos);
            EXPECT_NE(cif.find("\nof  8 x  8 x  8 points =   512 total grid points"), std::string::npos);
        }
    }
}

// --- the high-pressure example ----------------------------------------------------------

TEST(OutputsEndToEnd, HighPressureRunListsTheCellAndItsTables) {
    EngineRun r("dac");
    r.go(fs::path(KOLVEX_SOURCE_DIR) / "examples/highpressure/hp.exp", kFixtures / "hp_part.hkl", 2, 4);
    auto prt = r.print();
    check_invariants(r, 4);
    EXPECT_EQ(count_containing(prt, "PSII     PSID    T(DAC)T(GAS)T(MED)"), 2);   // 60 lines: two pages
    EXPECT_EQ(count_containing(prt, "AND PSI IN I-BEAM ANVIL"), 1);
    EXPECT_EQ(count_containing(prt, "AND PSI IN D-BEAM ANVIL"), 1);
    EXPECT_EQ(count_containing(prt, "RANGE OF DAC TRANSMISSION:"), 1);
    EXPECT_EQ(count_containing(prt, "RANGE OF GASKET TRANSMISSION:"), 1);
    // Transmission columns of format 4 lie between 0 and 1.
    auto out = r.output();
    for (std::size_t i = 0; i + 1 < out.size(); ++i)
        for (int c = 0; c < 4; ++c) {
            double t = std::stod(out[i].substr(80 + 6 * c, 6));
            EXPECT_GT(t, 0.0);
            EXPECT_LE(t, 1.0);
        }
}

// The shipped example files are what their generator writes.
TEST(ShippedExamples, GeneratorReproducesTheCommittedFiles) {
    fs::path src = fs::path(KOLVEX_SOURCE_DIR) / "examples";
    EngineRun r("examples");
    fs::path dir = r.dir / "generated";
    ASSERT_EQ(r.program("python3", {(src / "make_examples.py").string(), dir.string()}), 0);
    for (const char* f : {"highpressure/hp.exp", "highpressure/hp.hkl", "small/small.exp", "small/small.int"})
        EXPECT_EQ(slurp(dir / f), slurp(src / f)) << f;
}

}  // namespace
