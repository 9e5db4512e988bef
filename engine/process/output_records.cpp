// Records of the output reflection file: the Ormel layout (F, sigma(F) and
// the four diffractometer angles), the SHELX hkl layout with direction
// cosines, and hkl with four transmission factors.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "fixed_format.h"
#include "include/codes.h"
#include "include/routines.h"
#include "process/outputs.h"
#include "process/printable.h"
#include "services/streams.h"

namespace kolvex {

namespace {
// Largest numbers the second intensity fields hold without decimals.
constexpr double kCapF5 = 9999.0;
constexpr double kCapF7 = 999999.0;
// Below this PHIZERO (degrees) the cell frame is taken as the phi-axis frame.
constexpr double kPhiZeroNegligible = 0.1;

std::string d_str(int d) { return std::to_string(d); }

constexpr const char* kOutputFile = "OUTPUT DATA FILE";

// The record, or an empty one after the fatal error for a value it cannot
// print; `name_of` names the value at an index of `values`.
template <class NameOf>
std::string printable_record(Engine& e, std::string_view layout, const std::vector<rec::Value>& values,
                             NameOf name_of) {
    std::optional<rec::Unprintable> bad;
    std::string record = rec::format1(layout, values, bad);
    if (!bad) return record;
    refuse_unprintable(e, of_reflection(e.refl, name_of(bad->value)), kOutputFile, values[bad->value]);
    return std::string();
}

// Format 1: amplitudes with the angles and the reflection number.
std::optional<std::string> ormel_record(Engine& e, const Amplitude& a) {
    int idec1 = 0, idec2 = 0, err = 0;
    DYNAMIC_FT(9, a.FO, idec1, err);
    if (err) return std::nullopt;
    double fosig = a.FOSIG;
    DYNAMIC_FT(5, fosig, idec2, err);
    if (err) {
        idec2 = 0;
        fosig = kCapF5;
    }
    const Reflection& r = e.refl;
    // Indices beyond three columns cannot be written in this layout; a record
    // of asterisks would be read as a different reflection.
    for (int h : r.IH)
        if (h < -99 || h > 999) return std::string();
    std::string layout = "(3I3,1X,F9." + d_str(idec1) + ",1X,F5." + d_str(idec2) + ",F10.5,I5,5X,4F7.2,I5)";
    static const char* const kNames[] = {"H", "K", "L", "F", "SIGMA(F)", "BETA", "OBSERVED CODE",
                                         "2THETA", "OMEGA", "CHI", "PHI", "SEQUENCE NUMBER"};
    return printable_record(e, layout,
                            {(long long)r.IH[0], (long long)r.IH[1], (long long)r.IH[2], a.FO, fosig, r.BETA,
                             (long long)a.IOBS, r.ANGL[0], r.ANGL[1], r.ANGL[2], r.ANGL[3], (long long)r.NSEQ},
                            [](std::size_t i) { return kNames[i]; });
}

// Takes the PHIZERO rotation off the beam vectors again, back to the phi-axis
// frame in which the orientation matrix gives the direction cosines.
void undo_phizero(Engine& e) {
    if (!(e.dac.DAC_TYPE > DacType::None && std::fabs(e.dac.PHIZERO) > kPhiZeroNegligible)) return;
    for (Vec3* v : {&e.refl.COSP, &e.refl.COSD}) {
        Vec3 old = *v;
        for (int i = 0; i < 3; ++i) {
            double s = 0.0;
            for (int j = 0; j < 3; ++j) s += e.dac.TDACPHI[i][j] * old[j];
            (*v)[i] = s;
        }
    }
}

int satellite_count(const Reflection& r) { return std::clamp(r.NINDEX, 0, 3); }

// Formats 2, 3 and 4: F^2 and sigma with the SHELX direction cosines.
std::optional<std::string> hkl_record(Engine& e) {
    Reflection& r = e.refl;
    int idec1 = 0, idec2 = 0, err = 0;
    DYNAMIC_FT(7, r.FSQ, idec1, err);
    if (err) return std::nullopt;
    DYNAMIC_FT(7, r.SIGFSQ, idec2, err);
    if (err) {
        idec2 = 0;
        r.SIGFSQ = kCapF7;
    }
    undo_phizero(e);
    std::array<double, 6> dc{};
    DC_TOSHELX(e, dc);

    int n = satellite_count(r);
    std::string layout = "(3I4,";
    if (n > 0) layout += std::to_string(n) + "I4,";
    layout += "1X,F7." + d_str(idec1) + ",1X,F7." + d_str(idec2) + ",I4,6F8.5";
    if (e.files.OFORM == OutputFormat::HklWithFactors) layout += ",4F6.3";
    layout += ")";

    // Values are put in place one by one: no temporary list of them.
    std::vector<rec::Value> v;
    v.reserve(20);
    for (int h : r.IH) v.emplace_back(std::in_place_type<long long>, h);
    for (int i = 0; i < n; ++i) v.emplace_back(std::in_place_type<long long>, r.IHQ[i]);
    v.emplace_back(std::in_place_type<double>, r.FSQ);
    v.emplace_back(std::in_place_type<double>, r.SIGFSQ);
    v.emplace_back(std::in_place_type<long long>, batch_for_i4(r.IBATCH));
    for (double c : dc) v.emplace_back(std::in_place_type<double>, c);
    if (e.files.OFORM == OutputFormat::HklWithFactors)
        for (double t : {r.TXTL, r.TDAC, r.TGAS, r.TMED}) v.emplace_back(std::in_place_type<double>, t);
    return printable_record(e, layout, v, [n](std::size_t i) -> std::string {
        static const char* const kIndices[] = {"H", "K", "L", "M", "N", "O"};
        static const char* const kAfter[] = {"F^2", "SIGMA(F^2)", "BATCH NUMBER", "DIRECTION COSINE 1",
                                             "DIRECTION COSINE 2", "DIRECTION COSINE 3", "DIRECTION COSINE 4",
                                             "DIRECTION COSINE 5", "DIRECTION COSINE 6", "T(XTL)", "T(DAC)",
                                             "T(GAS)", "T(MED)"};
        const std::size_t indices = 3 + std::size_t(n);
        return i < indices ? kIndices[i] : kAfter[i - indices];
    });
}
}  // namespace

int batch_for_i4(int ibatch) { return std::clamp(ibatch, -999, 9999); }

std::optional<std::string> output_record(Engine& e, const Amplitude& a) {
    if (e.files.OFORM == OutputFormat::Ormel) return ormel_record(e, a);
    return hkl_record(e);
}

std::string closing_record(Engine& e) {
    int n = satellite_count(e.refl);
    if (n == 0) return "   0   0   0    0.00    0.00   0";
    e.refl.IHQ = {0, 0, 0};
    std::vector<rec::Value> v;
    for (int i = 0; i < n; ++i) v.emplace_back(std::in_place_type<long long>, e.refl.IHQ[i]);
    return rec::format1("('   0   0   0'," + std::to_string(n) + "I4,'    0.00    0.00   0')", v);
}

}  // namespace kolvex
