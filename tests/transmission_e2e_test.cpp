// The transmission of whole runs: a spherical crystal read from the experiment
// file, reflections given by their angles, transmissions written in the
// output layout with transmission columns, against the closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "support/engine_dir.h"

namespace kolvex::test {
namespace {

// Mean transmission of a sphere, x = 2 mu R: forward (2theta = 0) and back (180 deg).
double sphere_forward(double x) { return 3 / (x * x * x) * (2 - std::exp(-x) * (x * x + 2 * x + 2)); }
// Closed form at 2theta 180; with this test's x = 2.0 it gives 3/8 - 3/64 * (1 - 5e^-4), about
// 0.332.
double sphere_backward(double x) {
    return 3 / (4 * x) - 3 / (8 * x * x * x) * (1 - std::exp(-2 * x) * (1 + 2 * x));
}

// One line of the integration listing with its angles (chi = phi = 0).
std::string listing_line(int h, double two_theta, double omega, double intensity, int number) {
    char buf[120];
    // Fixed-width columns: h k l in three columns each, 2theta and omega with four decimals, chi
    // and phi zero, intensity 12 wide, sigma always 10, the number times 10, then blank fields and
    // a closing 0. The line is 80 characters with its newline, so it fits in buf.
    std::snprintf(buf, sizeof buf, "%3d%3d%3d%8.4f%8.4f%8.3f%8.3f%12.3f%8.3f%7d%2s%6s%3d\n", h, 0, 0, two_theta, omega,
                  0.0, 0.0, intensity, 10.0, 10 * number, "", "", 0);
    return buf;
}

// The closing 0 0 0 line that ends a listing.
const char* kEnd = "  0  0  0\n";

// The records of the output file that carry transmission columns.
struct OutputRecord {
    double fsq, txtl, tdac;
};
// Only lines of at least 104 characters count as records with transmission columns: F squared from
// columns 12 to 19, crystal transmission from 80 to 85, anvil transmission from 86 to 91.
// std::stod throws if one of these fields holds no number.
std::vector<OutputRecord> transmission_records(const EngineDir& dir, const std::string& name) {
    std::istringstream out(dir.read(name));
    std::vector<OutputRecord> records;
    for (std::string line; std::getline(out, line);)
        if (line.size() >= 104)
            records.push_back({std::stod(line.substr(12, 8)), std::stod(line.substr(80, 6)), std::stod(line.substr(86, 6))});
    return records;
}

// Input form 1 reads the angle listing; output form 4 is the layout that carries the transmission
// columns read back by transmission_records.
EngineRun run_clean(EngineDir& dir, const std::string& exp, const std::string& reflections) {
    dir.write("run.exp", exp);
    dir.write("in.int", reflections);
    dir.write_config({.exp = "run.exp", .print = "run.prt", .input = "in.int", .output = "out.hkl",
                      .inform = 1, .oform = 4});
    return dir.run();
}

// Mean transmission of a slab of optical depth u, where the beam enters along one face and leaves
// through the opposite one.
double f_slab(double u) { return (1.0 - std::exp(-u)) / u; }

TEST(TransmissionRun, BoxWithBeamsAlongTwoEdgesMatchesTheProductOfSlabs) {
    // 2theta 90, omega 45: the source lies along +x and the diffracted beam runs along +y
    EngineDir dir;
    const EngineRun run = run_clean(dir,
                                    "TITLE Box of 80 x 50 x 30 um\n"
                                    "CELL   10.0  10.0  10.0  90.0  90.0  90.0\n"
                                    "KOLVEX MU 10.0\n"
                                    "KOLVEX MODEL XYZCORNER 3 3 3 0\n"
                                    "KOLVEX CORNER 0 0 0\nKOLVEX CORNER 80 0 0\nKOLVEX CORNER 0 50 0\n"
                                    "KOLVEX CORNER 80 50 0\nKOLVEX CORNER 0 0 30\nKOLVEX CORNER 80 0 30\n"
                                    "KOLVEX CORNER 0 50 30\nKOLVEX CORNER 80 50 30\n",
                                    listing_line(1, 90.0, 45.0, 1000.0, 1) + kEnd);
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    ASSERT_FALSE(dir.exists("kolvex_error.log")) << dir.read("kolvex_error.log");
    const auto records = transmission_records(dir, "out.hkl");
    ASSERT_EQ(records.size(), 1u);
    // MU 10 per mm is 0.01 per um, so the 80 um and 50 um edges give u = 0.8 and 0.5: 0.688 *
    // 0.787, about 0.542.
    const double t = f_slab(0.8) * f_slab(0.5);
    EXPECT_NEAR(records[0].txtl, t, 6e-4);
    // The written intensity is the listed 1000 divided by the transmission, about 1846.
    EXPECT_NEAR(records[0].fsq, 1000.0 / t, 0.011);
}

TEST(TransmissionRun, PlateOnAnAnvilMatchesTheSlabFormulaAndTheAnvilPaths) {
    // 2theta 60, omega 10: the incident beam leaves the plate through anvil 1, the diffracted through anvil 2
    const double t = 20.0, mu = 0.03, r = 0.017453292519943295;
    // Cosines between the plate normal and the two beams: 40 degrees for the incident beam and 20
    // for the diffracted one.
    const double ci = std::cos(40 * r), cd = std::cos(20 * r);
    EngineDir dir;
    const EngineRun run = run_clean(dir,
                                    "TITLE Plate of 20 um on anvil 1\n"
                                    "CELL   10.0  10.0  10.0  90.0  90.0  90.0\n"
                                    "KOLVEX MU 30.0\n"
                                    "KOLVEX MODEL XYZCORNER 3 3 3 0\n"
                                    "KOLVEX CORNER -90000 0 -90000\nKOLVEX CORNER 90000 0 -90000\n"
                                    "KOLVEX CORNER 90000 0 90000\nKOLVEX CORNER -90000 0 90000\n"
                                    "DAC TYPE 1\nDAC ANVIL 2.0 0.202\nDAC CRYSTAL 1 20.0\n",
                                    listing_line(1, 60.0, 10.0, 1000.0, 1) + kEnd);
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    const auto records = transmission_records(dir, "out.hkl");
    ASSERT_EQ(records.size(), 1u);
    // Slab with unequal entry and exit paths: with mu t = 0.6, 1/ci = 1.305 and 1/cd = 1.064, this
    // gives (0.528 - 0.457) / 0.145, about 0.49.
    const double slab = (std::exp(-mu * t / cd) - std::exp(-mu * t / ci)) / (mu * t * (1 / ci - 1 / cd));
    // Each beam crosses an anvil of thickness 2.0 with absorption 0.202, lengthened by 1/cos of
    // its angle.
    const double tdac = std::exp(-0.202 * 2.0 / ci) * std::exp(-0.202 * 2.0 / cd);
    EXPECT_NEAR(records[0].txtl, slab, 6e-4);
    EXPECT_NEAR(records[0].tdac, tdac, 6e-4);
    // Both corrections divide the intensity: crystal and anvils together.
    EXPECT_NEAR(records[0].fsq, 1000.0 / (slab * tdac), 0.011);
}

TEST(TransmissionRun, SphereAtZeroAndBackscatteringMatchesTheClosedForms) {
    // x = 2 mu R with mu converted to per um: 2 * 0.02 * 50 = 2.0.
    const double radius = 50.0, mu_mm = 20.0, x = 2 * (mu_mm / 1000) * radius;
    EngineDir dir;
    dir.write("sphere.exp",
              "TITLE Sphere of 50 um, mu 20 per mm\n"
              "CELL   10.0  10.0  10.0  90.0  90.0  90.0\n"
              "KOLVEX MU 20.0\n"
              "KOLVEX MODEL SPHERE 50.0 5 0\n");
    dir.write("in.int", listing_line(1, 0.0, 0.0, 1000.0, 1) + listing_line(2, 180.0, 0.0, 1000.0, 2) + kEnd);
    dir.write_config({.exp = "sphere.exp", .print = "sphere.prt", .input = "in.int", .output = "out.hkl",
                      .inform = 1, .oform = 4});
    const EngineRun run = dir.run();
    ASSERT_EQ(run.status, 0) << run.stderr_text;
    ASSERT_FALSE(dir.exists("kolvex_error.log")) << dir.read("kolvex_error.log");

    const auto records = transmission_records(dir, "out.hkl");
    ASSERT_EQ(records.size(), 2u);
    // Records come out in listing order: first 2theta 0, then 2theta 180.
    EXPECT_NEAR(records[0].txtl, sphere_forward(x), 1.5e-3);
    EXPECT_NEAR(records[1].txtl, sphere_backward(x), 1.5e-3);
}

}  // namespace
}  // namespace kolvex::test
