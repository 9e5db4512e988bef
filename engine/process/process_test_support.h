// An engine with its print, input and output files on a temporary directory,
// and message boxes that record what they were shown.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "include/state.h"
#include "fixed_format.h"
#include "services/streams.h"
#include "support/temp_dir.h"

namespace kolvex::testing {

// Message boxes that append each text they are shown to vectors they do not own, so the vectors
// must outlive the boxes.
struct RecordingBoxes : MessageBoxes {
    std::vector<std::string>* warnings;
    std::vector<std::string>* errors;
    RecordingBoxes(std::vector<std::string>* w, std::vector<std::string>* e) : warnings(w), errors(e) {}
    void warning(const std::string& t) override { warnings->push_back(t); }
    void error(const std::string& t) override { errors->push_back(t); }
};

// Binary mode keeps the bytes as written, with no newline translation, so a test can check line
// endings exactly.
inline std::string read_text(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Text mode: each line comes back without its newline, and a last line with no newline is still
// returned.
inline std::vector<std::string> read_lines(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// An engine ready for the reflection loop: no crystal, no cell, hkl output.
struct LoopEngine {
    // Declared before dir, which is initialised from the temporary directory's path, so this
    // member order must stay.
    test::TempDir temp{"kolvex_outputs"};
    std::filesystem::path dir = temp.path();
    Engine e;
    std::vector<std::string> warnings, errors;

    explicit LoopEngine(int oform = 2, const std::string& out_name = "run.hkl") {
        e.boxes = std::make_unique<RecordingBoxes>(&warnings, &errors);
        // The trailing slash lets names appended to engine_dir land inside the temporary
        // directory.
        e.engine_dir = dir.string() + "/";
        e.files.IRUN = 1;
        e.files.INFORM = 2;
        e.files.OFORM = oform;
        // Index 1 is the print file, 2 the input and 3 the output, as the opens below and output()
        // and print_file() use them.
        e.files.FNAME = {(dir / "run.exp").string(), (dir / "run.prt").string(), (dir / "in.hkl").string(),
                         (dir / out_name).string()};
        e.files.IOPEN = {1, 1, 1, 1};
        e.model.TWOTHETA_MIN = 0.0;
        e.model.TWOTHETA_MAX = 180.0;
        e.model.INTREJ = 1;
        e.model.NEGSIG = 1;
        e.model.NEGINT = 1;
        e.model.SCALE = 1.0;
        e.model.TITLE = "test crystal";
        // An empty input file exists before it is opened, so reading from it meets the end of the
        // data at once.
        std::ofstream(dir / "in.hkl").close();
        e.io->prt.open(e.files.FNAME[1], rec::AsaFile::Mode::Append);
        e.io->inp.open(e.files.FNAME[2]);
        e.io->out = std::fopen(e.files.FNAME[3].c_str(), "w");
    }
    // Closing flushes what the engine wrote, and the null pointer keeps the output stream from
    // being closed twice.
    ~LoopEngine() {
        e.io->prt.close();
        if (e.io->out) std::fclose(e.io->out);
        e.io->out = nullptr;
    }
    // A reflection as the reader and the correction leave it: factors of 1.
    void reflection(int h, int k, int l, double fsq, double sig, double two_theta = 30.0) {
        Reflection& r = e.refl;
        r.IH = {h, k, l};
        r.FSQ_IN = fsq;
        r.SIGFSQ_IN = sig;
        r.ANGL = {two_theta, 0.0, 0.0, 0.0};
        // NSEQ is counted up, so successive calls number the reflections 1, 2, 3 from a fresh
        // engine.
        r.NSEQ += 1;
        r.IBATCH = 1;
        r.ISTD = 0;
        r.F = {' ', ' ', ' ', ' ', ' ', ' '};
        r.FLAGS_IN = {' ', ' ', ' ', ' ', ' ', ' '};
        r.TXTL = r.TGAS = r.TMED = r.TDAC = r.IFACTOR = r.VFACTOR = r.TOTAL_SCALE = 1.0;
    }
    std::vector<std::string> output() {
        // Lines still buffered in the C stream reach the file before it is reread.
        std::fflush(e.io->out);
        return read_lines(e.files.FNAME[3]);
    }
    std::vector<std::string> print_file() {
        // The print file is flushed for the same reason before its lines are read back.
        e.io->prt.flush();
        return read_lines(e.files.FNAME[1]);
    }
};

}  // namespace kolvex::testing
