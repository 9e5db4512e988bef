// The scale-factor file: for every listed reflection the corrected intensity,
// the total factor applied and the factors of crystal, anvils, gasket, medium
// and beam that make it up, so that each part of the model can be inspected.
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "fixed_format.h"
#include "include/routines.h"
#include "process/outputs.h"
#include "process/printable.h"
#include "services/message_text.h"
#include "services/messages.h"
#include "services/staged_files.h"

namespace kolvex {

namespace {
constexpr double kFactorFloor = 0.001;     // below this a reciprocal is shown as 9999
constexpr double kNoReciprocal = 9999.0;
constexpr double kCapF7 = 999999.0;

double reciprocal(double t) { return t < kFactorFloor ? kNoReciprocal : 1.0 / t; }

// The last component of a path: after the last "/" (or "\", which the
// configuration also takes as a separator).
std::size_t last_component(const std::string& path) {
    std::size_t sep = path.find_last_of("/\\");
    return sep == std::string::npos ? 0 : sep + 1;
}
}  // namespace

std::string scale_file_name(const std::string& output_name) {
    // A device has neither a directory of its own nor an extension: named
    // as for an output name without ".", in the working directory.
    if (names_a_device(output_name)) return "abs_scales";
    std::size_t start = last_component(output_name);
    std::size_t dot = output_name.find_last_of('.');
    if (dot == std::string::npos || dot < start) return output_name.substr(0, start) + "abs_scales";
    return output_name.substr(0, dot + 1) + "abs_scales";
}

bool ScaleFactorFile::rewind() {
    if (open_state_ != 1) return true;
    return file_.rewind_truncate();
}

// The file is written under a temporary name and takes its own name when
// the run ends well.
void ScaleFactorFile::open(Engine& e) {
    name_ = scale_file_name(e.files.FNAME[3]);
    errno = 0;
    const std::string temp = stage_output(e, name_);
    if (temp.empty() || !file_.open(temp, rec::AsaFile::Mode::Existing)) {
        open_state_ = -1;
        WARNING(e, naming("ERROR OPENING ABS_SCALES FILE ", name_, " - NOT WRITTEN: " + open_reason(name_, errno)));
        return;
    }
    open_state_ = 1;
}

void ScaleFactorFile::WRITE_REFLECTION_SCALES(Engine& e, int IOUTPUT) {
    if (open_state_ == 0) open(e);
    if (open_state_ != 1) return;

    Reflection& r = e.refl;
    double total = IOUTPUT == 0 ? 0.0 : reciprocal(r.TOTAL_SCALE);
    int d1 = 0, d2 = 0, err = 0;
    double fsq = r.FSQ;
    DYNAMIC_FT(7, fsq, d1, err);
    if (err) {
        d1 = 0;
        fsq = kCapF7;
    }
    DYNAMIC_FT(7, r.SIGFSQ, d2, err);
    if (err) {
        d2 = 0;
        r.SIGFSQ = kCapF7;
    }
    bool satellites = r.NINDEX != 0;
    std::string layout = std::string(satellites ? "(6I4" : "(3I4") + ",1X,F7." + std::to_string(d1) + ",1X,F7." +
                         std::to_string(d2) + ",I4,8F10.3,5X,A6)";
    // Values are put in place one by one: no temporary list of them.
    std::vector<rec::Value> v;
    v.reserve(24);
    for (int h : r.IH) v.emplace_back(std::in_place_type<long long>, h);
    if (satellites)
        for (int q : r.IHQ) v.emplace_back(std::in_place_type<long long>, q);
    v.emplace_back(std::in_place_type<double>, fsq);
    v.emplace_back(std::in_place_type<double>, r.SIGFSQ);
    v.emplace_back(std::in_place_type<long long>, batch_for_i4(r.IBATCH));
    for (double x : {total, reciprocal(r.TXTL), reciprocal(r.TDAC), reciprocal(r.TGAS), reciprocal(r.TMED),
                     reciprocal(r.IFACTOR), 1.0, r.VFACTOR})
        v.emplace_back(std::in_place_type<double>, x);
    v.emplace_back(std::in_place_type<std::string>, r.F.begin(), r.F.end());   // the six flags
    std::optional<rec::Unprintable> bad;
    std::string record = rec::format1(layout, v, bad);
    if (bad) {
        static const char* const kIndices[] = {"H", "K", "L", "M", "N", "O"};
        static const char* const kAfter[] = {"F^2", "SIGMA(F^2)", "BATCH NUMBER", "TOTAL FACTOR", "CRYSTAL FACTOR",
                                             "ANVIL FACTOR", "GASKET FACTOR", "MEDIUM FACTOR", "BEAM FACTOR", "",
                                             "ILLUMINATED VOLUME"};
        const std::size_t indices = satellites ? 6 : 3;
        const std::size_t i = bad->value;
        refuse_unprintable(e, of_reflection(r, i < indices ? kIndices[i] : kAfter[i - indices]), "ABS_SCALES FILE",
                           v[i]);
        return;
    }
    if (!file_.write(with_blank_control(record))) warn_write(e);
}

void ScaleFactorFile::finish(Engine& e) {
    if (open_state_ != 1) return;
    const bool stored = file_.flush();
    if (file_.close() && stored && !write_warned_) output_whole(e, name_);
    else warn_write(e);
    open_state_ = 2;
}

void ScaleFactorFile::warn_write(Engine& e) {
    if (write_warned_) return;
    write_warned_ = true;
    WARNING(e, naming("ERROR WRITING TO ABS_SCALES FILE ", name_, ": " + system_reason(file_.error())));
}

}  // namespace kolvex
