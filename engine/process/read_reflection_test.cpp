// Reflection input in the three formats: beams, intensities, the satellite
// count, the end of the data and the read errors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <cerrno>

#include "include/codes.h"
#include "include/routines.h"
#include "model/message_capture.h"
#include "services/streams.h"
#include "support/temp_dir.h"

namespace kolvex {
namespace {

Vec3 unit(Vec3 v) {
    const double n = std::sqrt(dot(v, v));
    return {v[0] / n, v[1] / n, v[2] / n};
}

Mat3 rotation() {
    const double c = std::cos(0.6), s = std::sin(0.6);
    return {{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
}

// Direction cosines of a beam pair in the file's order: R^T p and R^T d interleaved.
std::array<double, 6> cosines(const Vec3& p, const Vec3& d) {
    const Mat3 rot = rotation();
    std::array<double, 6> dc;
    for (int i = 0; i < 3; ++i) {
        dc[2 * i] = rot[0][i] * p[0] + rot[1][i] * p[1] + rot[2][i] * p[2];
        dc[2 * i + 1] = rot[0][i] * d[0] + rot[1][i] * d[1] + rot[2][i] * d[2];
    }
    return dc;
}

// An input reflection file and an engine reading it. The orientation matrix
// is a rotation R times the reciprocal axes 0.1, 0.12, 0.08: the direction
// cosines of a beam v are then R^T v, and UBTI = R diag(1/a*).
class ReflectionFile {
public:
    ReflectionFile(int inform, const std::string& text) {
        dir_.write("in.hkl", text);
        e.io->inp.open(dir_.file("in.hkl"));
        e.files.INFORM = inform;
        e.cell.PARITY = {1, 1, 1, 1};
        const Mat3 rot = rotation();
        const Vec3 recip{0.1, 0.12, 0.08};
        for (int i = 0; i < 3; ++i) {
            e.cell.RECELL[i] = recip[i];
            for (int j = 0; j < 3; ++j) e.cell.UBTI[i][j] = rot[i][j] / recip[j];
        }
    }
    int next() {
        int iend = -1;
        READ_REFLECTION(e, iend);
        return iend;
    }

    Engine e;
    test::MessageCapture msgs{e};

private:
    test::TempDir dir_{"kolvex_refl"};
};

std::string hkl_line(const std::string& indices, double fsq, double sig, int batch, const std::array<double, 6>& dc) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%s%8.2f%8.2f%4d%8.5f%8.5f%8.5f%8.5f%8.5f%8.5f\n", indices.c_str(), fsq, sig, batch,
                  dc[0], dc[1], dc[2], dc[3], dc[4], dc[5]);
    return buf;
}

const Vec3 kIncident = unit({0.3, -0.8, 0.2}), kDiffracted = unit({-0.5, 0.4, 0.7});

TEST(ReadReflection, ShelxLineGivesBeamsAngleAndScaledIntensity) {
    const auto dc = cosines(kIncident, kDiffracted);
    ReflectionFile file(2, hkl_line("   1  -2   3", 123.45, 4.56, 7, dc) + "   0   0   0    0.00    0.00   0\n");
    file.e.model.SCALE = 2.0;
    ASSERT_EQ(file.next(), 0);
    const Reflection& r = file.e.refl;
    EXPECT_EQ(r.IH, (std::array<int, 3>{1, -2, 3}));
    EXPECT_EQ(r.NINDEX, 0);
    EXPECT_EQ(r.NSEQ, 1);
    EXPECT_EQ(r.IBATCH, 7);
    EXPECT_DOUBLE_EQ(r.FSQ_IN, 246.9);
    EXPECT_DOUBLE_EQ(r.SIGFSQ_IN, 9.12);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(r.COSP[i], kIncident[i], 2e-5);
        EXPECT_NEAR(r.COSD[i], kDiffracted[i], 2e-5);
    }
    EXPECT_NEAR(r.ANGL[0], std::acos(-dot(kIncident, kDiffracted)) * 180 / std::numbers::pi, 2e-3);
    EXPECT_EQ(file.next(), 1);   // closing line without cosines
    EXPECT_TRUE(file.msgs.errors().empty());
}

TEST(ReadReflection, CellTurnedByPhizeroOnlyBeyondATenthOfADegree) {
    const std::string line = hkl_line("   1   1   1", 10, 1, 1, cosines(kIncident, kDiffracted));
    for (double phizero : {90.0, 0.05}) {
        ReflectionFile file(2, line);
        file.e.dac.DAC_TYPE = DacType::FlatPlate;
        file.e.dac.PHIZERO = phizero;
        file.e.dac.TPHIDAC = {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
        ASSERT_EQ(file.next(), 0);
        const Vec3 expected = phizero > 1 ? Vec3{-kIncident[1], kIncident[0], kIncident[2]} : kIncident;
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(file.e.refl.COSP[i], expected[i], 2e-5) << phizero;
    }
}

TEST(ReadReflection, SatelliteCountFromSpacingOrFromTheFixedLayout) {
    const auto dc = cosines(kIncident, kDiffracted);
    // one satellite index; the second intensity fills its whole F8.2 field
    ReflectionFile file(2, hkl_line("   1   2   3  -1", 12.0, 1.0, 1, dc) +
                               hkl_line("   2   0   1   1", 12345.67, 80.0, 1, dc) +
                               "   0   0   0    0.00    0.00   0\n");
    ASSERT_EQ(file.next(), 0);
    EXPECT_EQ(file.e.refl.NINDEX, 1);
    EXPECT_EQ(file.e.refl.IHQ, (std::array<int, 3>{-1, 0, 0}));
    ASSERT_EQ(file.next(), 0);
    EXPECT_EQ(file.e.refl.IHQ[0], 1);
    EXPECT_DOUBLE_EQ(file.e.refl.FSQ_IN, 12345.67);
    EXPECT_EQ(file.next(), 1);   // plain 0 0 0 closes a satellite file
    EXPECT_TRUE(file.msgs.errors().empty());

    ReflectionFile plain(2, hkl_line("   1   2   3", 99999.99, 1.0, 1, dc));
    ASSERT_EQ(plain.next(), 0);
    EXPECT_EQ(plain.e.refl.NINDEX, 0);
    EXPECT_DOUBLE_EQ(plain.e.refl.FSQ_IN, 99999.99);
    EXPECT_EQ(plain.next(), 1);   // end of file
}

TEST(ReadReflection, BlankLineEndsTheData) {
    const std::string line = hkl_line("   1   2   3", 10, 1, 1, cosines(kIncident, kDiffracted));
    ReflectionFile file(2, line + "   \n" + line);
    EXPECT_EQ(file.next(), 0);
    EXPECT_EQ(file.next(), 1);
}

// A file buffer that serves its text and then fails as a disk or the memory
// does: the reader must report it, never take it for the end of the file.
class FailingBuffer : public std::stringbuf {
public:
    enum class Failure { Io, Memory };
    FailingBuffer(const std::string& text, Failure f) : std::stringbuf(text), failure_(f) {}

protected:
    int_type underflow() override {
        int_type c = std::stringbuf::underflow();
        if (c != traits_type::eof()) return c;
        if (failure_ == Failure::Memory) throw std::bad_alloc();
        errno = EIO;
        throw std::ios_base::failure("read error");
    }

private:
    Failure failure_;
};

TEST(ReadReflection, AFailedReadIsAFatalErrorNamingTheLine) {
    const auto dc = cosines(kIncident, kDiffracted);
    const std::string two = hkl_line("   1   0   0", 10.0, 1.0, 1, dc) + hkl_line("   0   1   0", 10.0, 1.0, 1, dc);
    struct Case { FailingBuffer::Failure failure; const char* message; };
    for (const Case c : {Case{FailingBuffer::Failure::Io, "READ ERROR IN THE REFLECTION FILE AT LINE 3: Input/output error"},
                         Case{FailingBuffer::Failure::Memory, "READ ERROR IN THE REFLECTION FILE AT LINE 3: out of memory"}}) {
        ReflectionFile file(2, "");
        FailingBuffer buffer(two, c.failure);
        file.e.io->inp.std::ios::rdbuf(&buffer);
        ASSERT_EQ(file.next(), 0);
        ASSERT_EQ(file.next(), 0);
        EXPECT_EQ(file.next(), 0);   // not the end of the data
        EXPECT_EQ(file.e.flags.IABORT, 1);
        EXPECT_EQ(file.msgs.errors(), std::vector<std::string>{c.message});
        file.e.io->inp.std::ios::rdbuf(nullptr);
    }
}

// Columns 62-68 hold 10 x the reflection number plus the standard digit:
// a number that fits an integer reads even when ten times it does not, and
// one beyond the integer range is a read error, not a wrapped number.
TEST(ReadReflection, ListingReflectionNumbersAtTheIntegerLimit) {
    const std::string head = "  1  0  0  7.5034  0.0000 -30.406  13.958     250.000  12.000";
    ReflectionFile large(1, head + "1.32E10          0\n");
    ASSERT_EQ(large.next(), 0);
    EXPECT_EQ(large.e.refl.NSEQ, 1320000000);
    EXPECT_EQ(large.e.refl.ISTD, 0);
    ReflectionFile beyond(1, head + "5.1E+10          0\n");
    EXPECT_EQ(beyond.next(), 0);
    EXPECT_EQ(beyond.e.flags.IABORT, 1);
}

// What a format error adds to its message: the format in use, the formats
// there are, and the line read, quoted.
std::string refused_with(int inform, const std::string& line) {
    return " - INFORM " + std::to_string(inform) + ", LINE '" + line +
           "' (VALID: 1 FOUR-CIRCLE ANGLES LISTING, 2 SHELX HKL WITH DIRECTION COSINES, 3 RAW, READ AS 2)";
}

TEST(ReadReflection, ReadErrorsStopTheRunWithTheirMessage) {
    const auto dc = cosines(kIncident, kDiffracted);
    const std::string good = hkl_line("   1   2   3", 10, 1, 1, dc);
    const std::string satellite = hkl_line("   1   2   3   1", 10, 1, 1, dc);
    struct Case {
        const char* why;
        std::string text;
        std::string message;
    } cases[] = {
        {"not a number", "   1   2   3     nan    4.56   1  0.10000 -0.20000  0.30000\n",
         "ERROR READING REFLECTION FILE AFTER REFLECTION NO.    1" +
             refused_with(2, "   1   2   3     nan    4.56   1  0.10000 -0.20000  0.30000")},
        {"malformed satellite index", hkl_line("   1   2   3  x1", 10, 1, 1, dc),
         "ERROR READING REFLECTION FILE AFTER REFLECTION NO.    1" +
             refused_with(2, hkl_line("   1   2   3  x1", 10, 1, 1, dc).substr(0, 84))},
        {"plain hkl file", "   1   2   3  123.45    4.56   1\n",
         "DIRN COSINES MISSING ON     1TH REFLECTION, HKL =     1    2    3 ON LINE 1 OF THE REFLECTION FILE" +
             refused_with(2, "   1   2   3  123.45    4.56   1")},
        // the line cut to what the 256 characters of a message leave
        {"count changes", good + satellite,
         "ERROR READING    2TH LINE OF DATAFILE: DIFFERENT NUMBER OF INDECES FROM PREVIOUS LINES" +
             refused_with(2, satellite.substr(0, 55) + "...")},
        {"no number on the line", "junk\n",
         "ERROR READING    1TH LINE OF DATAFILE: FORMAT OF INDICES WRONG" + refused_with(2, "junk")},
        // a cosine field left unfilled would be read as a cosine of 0
        {"line cut after the fifth cosine", good + good.substr(0, 72) + "\n",
         "DIRN COSINE 6 (COLUMNS 73-80) MISSING ON LINE 2 OF THE REFLECTION FILE, HKL =     1    2    3 - LINE '" +
             good.substr(0, 72) + "'"},
        {"line cut inside the sixth cosine", good.substr(0, 76) + "\n",
         "DIRN COSINE 6 (COLUMNS 73-80) CUT OFF ON LINE 1 OF THE REFLECTION FILE, HKL =     1    2    3 - LINE '" +
             good.substr(0, 76) + "'"},
        {"a blank cosine field", good.substr(0, 48) + "        " + good.substr(56),
         "DIRN COSINE 3 (COLUMNS 49-56) MISSING ON LINE 1 OF THE REFLECTION FILE, HKL =     1    2    3 - LINE '" +
             good.substr(0, 48) + "        " + good.substr(56, 24) + "'"},
        {"a blank cosine field after a satellite index", satellite.substr(0, 60) + "        " + satellite.substr(68),
         "DIRN COSINE 4 (COLUMNS 61-68) MISSING ON LINE 1 OF THE REFLECTION FILE, HKL =     1    2    3 - LINE '" +
             satellite.substr(0, 60) + "        " + satellite.substr(68, 16) + "'"},
        {"a lone '+' in a cosine field", good.substr(0, 72) + "   +    \n",
         "ERROR READING REFLECTION FILE AFTER REFLECTION NO.    1" + refused_with(2, good.substr(0, 72) + "   +")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ReflectionFile file(2, c.text);
        int iend = 0;
        while ((iend = file.next()) == 0 && file.e.flags.IABORT == 0) {}
        EXPECT_EQ(file.e.flags.IABORT, 1);
        EXPECT_EQ(iend, 0);
        ASSERT_EQ(file.msgs.errors().size(), 1u);
        EXPECT_EQ(file.msgs.errors()[0], c.message);
        EXPECT_LE(c.message.size(), 256u);
    }
}

// An explicit zero is a cosine like any other: only a field left unfilled is refused.
TEST(ReadReflection, ExplicitZeroCosinesAreRead) {
    // Beams in the x-y plane: the rotation about z keeps them normal to c*, whose cosines are 0.
    const Vec3 incident = unit({0.6, -0.8, 0.0}), diffracted = unit({-0.3, 0.9, 0.0});
    const std::string line = hkl_line("   1   2   3", 10, 1, 1, cosines(incident, diffracted));
    ASSERT_EQ(line.substr(64, 16), " 0.00000 0.00000");
    ReflectionFile file(2, line);
    ASSERT_EQ(file.next(), 0);
    EXPECT_TRUE(file.msgs.errors().empty());
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(file.e.refl.COSP[i], incident[i], 2e-5);
}

// Format 1: fixed columns with diffractometer angles.
std::string listing_line(int h, int k, int l, const std::array<double, 4>& angles, double x, const char* flags, int more) {
    char buf[120];
    std::snprintf(buf, sizeof buf, "%3d%3d%3d%8.4f%8.4f%8.3f%8.3f%12.3f%8.3f%7.0f  %-6s%3d\n", h, k, l, angles[0],
                  angles[1], angles[2], angles[3], 5000.0, 50.0, x, flags, more);
    return buf;
}

TEST(ReadReflection, ListingLinesWithAnglesAndContinuations) {
    ReflectionFile file(1, listing_line(1, 0, 0, {0, 0, 0, 0}, 57, "AR", 2) + "continued\ncontinued\n" +
                               listing_line(2, 1, 0, {40, 10, 30, 50}, 60, "", 0) +
                               listing_line(0, 0, 0, {0, 0, 0, 0}, 0, "", 0));
    file.e.cell.PARITY = {1, -1, 1, 1};
    ASSERT_EQ(file.next(), 0);
    const Reflection& r = file.e.refl;
    EXPECT_EQ(r.NSEQ, 5);
    EXPECT_EQ(r.IBATCH, 5);
    EXPECT_EQ(r.ISTD, 7);
    EXPECT_EQ(r.FLAGS_IN[0], 'A');
    EXPECT_EQ(r.FLAGS_IN[1], 'R');
    EXPECT_NEAR(r.COSP[1], -1.0, 1e-12);   // at all angles zero the source lies at -y
    EXPECT_NEAR(r.COSD[1], 1.0, 1e-12);

    ASSERT_EQ(file.next(), 0);   // the continuation lines were skipped
    EXPECT_EQ(r.IH, (std::array<int, 3>{2, 1, 0}));
    EXPECT_EQ(r.NSEQ, 6);
    EXPECT_EQ(r.ISTD, 0);
    EXPECT_DOUBLE_EQ(r.ANGL[1], -10.0);   // parity applied before the beams
    EXPECT_NEAR(dot(r.COSP, r.COSP), 1.0, 1e-12);
    EXPECT_NEAR(dot(r.COSP, r.COSD), -std::cos(40 * std::numbers::pi / 180), 1e-7);   // cos 2theta = -COSP.COSD
    EXPECT_EQ(file.next(), 1);
    EXPECT_TRUE(file.msgs.errors().empty());
}

// A blank angle field of the listing would be read as 0 degrees, and a
// line cut inside one keeps only the angle's first digits: both stop the run
// naming the angle, the reflection and the line. A closing line of indices 0
// needs no angles.
TEST(ReadReflection, ListingLineWithoutOneOfItsAnglesStops) {
    const std::string line = listing_line(1, 0, 0, {20, 10, 30, 50}, 57, "", 0);
    auto blanked = [&](std::size_t first) { return line.substr(0, first - 1) + "        " + line.substr(first + 7); };
    auto quoted = [](const std::string& text) { return " - LINE '" + text.substr(0, text.find_last_not_of(" \n") + 1) + "'"; };
    const std::pair<std::string, std::string> cases[] = {
        {blanked(10), "ANGLE 2THETA (COLUMNS 10-17) MISSING ON LINE 1 OF THE REFLECTION FILE, HKL =     1    0    0" + quoted(blanked(10))},
        {blanked(18), "ANGLE OMEGA (COLUMNS 18-25) MISSING ON LINE 1 OF THE REFLECTION FILE, HKL =     1    0    0" + quoted(blanked(18))},
        {blanked(34), "ANGLE PHI (COLUMNS 34-41) MISSING ON LINE 1 OF THE REFLECTION FILE, HKL =     1    0    0" + quoted(blanked(34))},
        {line.substr(0, 38) + "\n",
         "ANGLE PHI (COLUMNS 34-41) CUT OFF ON LINE 1 OF THE REFLECTION FILE, HKL =     1    0    0" + quoted(line.substr(0, 38))},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        ReflectionFile file(1, text);
        EXPECT_EQ(file.next(), 0);
        EXPECT_EQ(file.e.flags.IABORT, 1);
        ASSERT_EQ(file.msgs.errors().size(), 1u);
        EXPECT_EQ(file.msgs.errors()[0], message);
    }
    ReflectionFile closing(1, line + "  0  0  0\n");
    EXPECT_EQ(closing.next(), 0);
    EXPECT_EQ(closing.next(), 1);
    EXPECT_TRUE(closing.msgs.errors().empty());
}

// A reflection flagged R is dropped as it is read while rejected reflections
// are deleted (INTREJ 1): its angles are never used, and a blank one is no
// fault. Kept (INTREJ 0), it is corrected and needs them all.
TEST(ReadReflection, BlankAngleOfADroppedReflectionIsNoFault) {
    const std::string rejected = listing_line(1, 2, 3, {20, 10, 30, 50}, 70, " R", 0);
    const std::string blanked = rejected.substr(0, 9) + std::string(32, ' ') + rejected.substr(41);
    for (int intrej : {1, 0}) {
        SCOPED_TRACE("INTREJ " + std::to_string(intrej));
        ReflectionFile file(1, blanked + listing_line(2, 1, 0, {40, 10, 30, 50}, 80, "", 0));
        file.e.model.INTREJ = intrej;
        EXPECT_EQ(file.next(), 0);
        EXPECT_EQ(file.e.flags.IABORT, intrej == 1 ? 0 : 1);
        if (intrej == 0) {
            ASSERT_EQ(file.msgs.errors().size(), 1u);
            EXPECT_EQ(file.msgs.errors()[0].rfind("ANGLE 2THETA (COLUMNS 10-17) MISSING ON LINE 1 OF THE REFLECTION FILE", 0), 0u);
            continue;
        }
        EXPECT_TRUE(dropped_as_rejected(file.e, file.e.refl));
        EXPECT_EQ(file.next(), 0);   // the next reflection is read as ever
        EXPECT_EQ(file.e.refl.IH, (std::array<int, 3>{2, 1, 0}));
        EXPECT_TRUE(file.msgs.errors().empty());
    }
}

// In the bisecting position (omega = 0) the diffraction vector COSP + COSD is
// 2 sin(theta) (cos chi cos phi, cos chi sin phi, sin chi) in the phi-axis
// frame (Busing & Levy 1967): this pins the signs of the chi and phi terms.
TEST(ReadReflection, BisectingAnglesPutTheDiffractionVectorWhereChiAndPhiPointIt) {
    const std::array<double, 4> cases[] = {{40, 0, 30, 50}, {25, 0, -60, 200}, {90, 0, 80, -35}};
    std::string text;
    for (const auto& a : cases) text += listing_line(1, 1, 1, a, 10, "", 0);
    ReflectionFile file(1, text + listing_line(0, 0, 0, {0, 0, 0, 0}, 0, "", 0));
    const double r = std::numbers::pi / 180;
    for (const auto& a : cases) {
        ASSERT_EQ(file.next(), 0);
        const Reflection& refl = file.e.refl;
        const double two_sin_theta = 2 * std::sin(a[0] / 2 * r), chi = a[2] * r, phi = a[3] * r;
        const Vec3 expected{two_sin_theta * std::cos(chi) * std::cos(phi), two_sin_theta * std::cos(chi) * std::sin(phi),
                            two_sin_theta * std::sin(chi)};
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(refl.COSP[i] + refl.COSD[i], expected[i], 1e-6) << "2theta " << a[0] << " axis " << i;
    }
}

TEST(ReadReflection, ListingEndingInsideContinuationLinesKeepsTheReflectionAndWarns) {
    ReflectionFile file(1, listing_line(3, 0, 0, {20, 0, 0, 0}, 10, "", 3) + "continued\n");
    EXPECT_EQ(file.next(), 0);
    EXPECT_EQ(file.e.refl.IH[0], 3);
    ASSERT_EQ(file.msgs.warnings().size(), 1u);
    EXPECT_EQ(file.msgs.warnings()[0], " END OF REFLECTION FILE INSIDE THE CONTINUATION LINES OF REFLECTION NO.    1");
    EXPECT_EQ(file.next(), 1);

    ReflectionFile bad(1, listing_line(3, 0, 0, {20, 0, 0, 0}, 10, "", 0) + "  1  2  3  x.0000\n");
    EXPECT_EQ(bad.next(), 0);
    bad.next();
    EXPECT_EQ(bad.e.flags.IABORT, 1);
    ASSERT_EQ(bad.msgs.errors().size(), 1u);
    EXPECT_EQ(bad.msgs.errors()[0],
              "ERROR READING REFLECTION FILE AFTER REFLECTION NO.    1" + refused_with(1, "  1  2  3  x.0000"));
}

}  // namespace
}  // namespace kolvex
