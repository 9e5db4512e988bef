// Test support for the importers: files written into a temporary directory,
// an editor on the headless kit, and the real instrument files.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kit/headless_kit.h"
#include "shell/editor.h"
#include "support/realdata.h"
#include "support/temp_dir.h"

namespace kolvex::gui::test {

// The text with its first `from` replaced by `to`.
inline std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << "the fixture holds no " << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The text of a small instrument file of the test fixtures.
inline std::string fixture(const std::string& name) {
    std::ifstream in(std::filesystem::path(KOLVEX_FIXTURE_DIR) / "import" / name, std::ios::binary);
    EXPECT_TRUE(in.good()) << "missing fixture " << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every value of a record's array within 1e-9 of the file's digits.
template <std::size_t N>
void expect_values(const std::array<double, N>& got, const std::array<double, N>& expected) {
    for (std::size_t i = 0; i < N; ++i) EXPECT_NEAR(got[i], expected[i], 1e-9) << "entry " << i;
}

class ImportTest : public ::testing::Test {
protected:
    // Writes the text into the temporary directory and returns the file's path.
    std::string file(const std::string& name, const std::string& text) const {
        const auto path = dir_ / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    std::string missing_file() const { return (dir_ / "none.dat").string(); }

    // A real instrument file of the shared collection beside the clone.
    static std::string real_file(const std::string& relative) { return kolvex::test::real_file(relative); }

    // The records of an experiment that was being edited before the import.
    void fill_earlier_experiment() {
        ed.TITLE = "earlier experiment";
        ed.EXPERIMENT_RECORD.WAVEL = 1.2345;
        ed.EXPERIMENT_RECORD.CELL = {5, 6, 7, 90, 95, 90};
        ed.EXPERIMENT_RECORD.NFACE_CARDS = 1;
        ed.EXPERIMENT_RECORD.FACE_DIST[0] = 12.0;
        ed.DAC_RECORD.DAC_ACTIVE = true;
    }
    void expect_earlier_experiment() const {
        EXPECT_EQ(ed.TITLE, "earlier experiment");
        EXPECT_DOUBLE_EQ(ed.EXPERIMENT_RECORD.WAVEL, 1.2345);
        EXPECT_DOUBLE_EQ(ed.EXPERIMENT_RECORD.CELL[4], 95.0);
        EXPECT_EQ(ed.EXPERIMENT_RECORD.NFACE_CARDS, 1);
        EXPECT_DOUBLE_EQ(ed.EXPERIMENT_RECORD.FACE_DIST[0], 12.0);
        EXPECT_TRUE(ed.DAC_RECORD.DAC_ACTIVE);
    }

    std::vector<std::string> box_texts(BoxKind kind) const {
        std::vector<std::string> out;
        for (const auto& b : kit.boxes)
            if (b.kind == kind) out.push_back(b.text);
        return out;
    }
    std::vector<std::string> error_boxes() const { return box_texts(BoxKind::Error); }

    HeadlessKit kit;
    Editor ed{kit};
    const ExperimentRecord& rec = ed.EXPERIMENT_RECORD;

private:
    kolvex::test::TempDir temp_{"kolvex_import"};
    std::filesystem::path dir_ = temp_.path();
};

}  // namespace kolvex::gui::test
