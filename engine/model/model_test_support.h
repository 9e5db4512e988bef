// Helpers for the crystal-model tests: an engine with the model groups filled by
// hand and a record of the warnings and fatal errors it raised.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "include/routines.h"
#include "include/state.h"
#include "services/messages.h"
#include "support/temp_dir.h"

namespace kolvex::testing {

struct MessageLog : MessageBoxes {
    std::vector<std::string> warnings, errors;
    void warning(const std::string& text) override { warnings.push_back(text); }
    void error(const std::string& text) override { errors.push_back(text); }
};

// An engine whose messages are kept in `log`; its error log goes to a
// temporary engine directory.
struct ModelEngine {
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    MessageLog* log = nullptr;
    test::TempDir dir{"kolvex_model"};
    ModelEngine() {
        auto l = std::make_unique<MessageLog>();
        log = l.get();
        engine->boxes = std::move(l);
        engine->files.IRUN = 1;   // every message reaches the boxes
        engine->engine_dir = dir.with_separator();
    }
    ModelEngine(const ModelEngine&) = delete;
    ModelEngine& operator=(const ModelEngine&) = delete;
    Engine& e() { return *engine; }
    Crystalmodel& m() { return engine->model; }

    // The model as a run builds it, less the input echo: a refused model
    // raises its fatal error, a built one is then fitted into the cell.
    void build() {
        const std::string refused = BUILD_MODEL(e());
        if (e().flags.IABORT == 1) return;
        if (!refused.empty()) {
            ERROR(e(), refused);
            return;
        }
        CHECK_MODEL_IN_CELL(e());
    }

    // A model of the given kind from card texts, with NGRID on all three axes.
    void cards(int model_type, const std::vector<std::string>& texts, int ngrid = 3) {
        m().MODEL_TYPE = model_type;
        engine->faces.FACE_STORE = texts;
        if (model_type == 3) m().NCORNER = static_cast<int>(texts.size());
        else m().NFACE = static_cast<int>(texts.size());
        m().NGRID = {ngrid, ngrid, ngrid};
    }
    // An orthogonal cell of edge a (angstrom) with its axes along x, y, z.
    void cubic_cell(double a) {
        auto& c = engine->cell;
        c.NUB = 3;
        c.UB = {};
        c.UBTI = {};
        for (int i = 0; i < 3; ++i) {
            c.UB[i][i] = 1.0 / a;
            c.UBTI[i][i] = a;
        }
    }
};

// Card texts of the six faces of an axis-parallel box of edges (2hx, 2hy, 2hz)
// about the crystal's own origin, as h k l D.
inline std::vector<std::string> hkl_box(double hx, double hy, double hz) {
    auto f = [](const char* hkl, double d) { return std::string(hkl) + " " + std::to_string(d); };
    return {f("1 0 0", hx), f("-1 0 0", hx), f("0 1 0", hy), f("0 -1 0", hy), f("0 0 1", hz), f("0 0 -1", hz)};
}

inline std::string xyz(double x, double y, double z) {
    return std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z);
}

}  // namespace kolvex::testing
