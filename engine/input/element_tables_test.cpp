// The committed element tables: the rows the engine has always used, and
// agreement with what tools/make_element_tables.py produces from xraylib.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "input/elements.h"
#include "support/process_run.h"

namespace kolvex {
namespace {

TEST(ElementTables, KeepTheQuotedRows) {
    // anode order Cr Fe Co Cu Mo Ag
    const std::pair<int, std::array<double, 6>> rows[] = {
        {1, {0.412, 0.400, 0.397, 0.391, 0.373, 0.367}}, {6, {15.0, 8.99, 7.07, 4.51, 0.576, 0.374}},
        {8, {37.8, 22.8, 18.0, 11.5, 1.22, 0.685}},      {26, {113, 71.0, 57.2, 302, 37.6, 19.4}},
        {42, {442, 284, 230, 154, 18.8, 72.0}},          {92, {766, 528, 420, 288, 102, 88.6}},
    };
    for (const auto& [z, row] : rows)
        for (int a = 0; a < kAnodes; ++a) EXPECT_EQ(MASSABS[a][z - 1], row[a]) << z << " " << a;
    const std::pair<int, double> weights[] = {
        {1, 1.007},   {6, 12.01},  {7, 14.01},  {8, 16.0},   {14, 28.09},  {26, 55.85}, {29, 63.54},
        {42, 95.94},  {53, 126.9}, {56, 137.34}, {82, 207.19}, {92, 238.03}, {43, 98},   {61, 147},
        {84, 210},    {85, 210},   {86, 222},   {87, 223},   {88, 226},    {89, 227},   {91, 231},
    };
    for (const auto& [z, w] : weights) EXPECT_EQ(ATOMICWEIGHT[z - 1], w) << z;
    // Absorption edges: Fe absorbs Cu radiation strongly, Mo absorbs Ag radiation.
    EXPECT_GT(MASSABS[3][25], MASSABS[2][25]);
    EXPECT_GT(MASSABS[5][41], MASSABS[4][41]);
    for (int z = 1; z <= kElements; ++z) {
        EXPECT_GT(ATOMICWEIGHT[z - 1], z) << z;
        for (int a = 0; a < kAnodes; ++a) EXPECT_GT(MASSABS[a][z - 1], 0.0) << z;
    }
}

// Runs python3 (from PATH) on the generator; exit status -1 when it cannot start.
int run_generator(const std::string& script, std::string& out) {
    test::ProcessOptions options;
    options.limit = std::chrono::seconds(300);
    options.search_path = true;
    const test::ProcessRun r = test::run_process({"python3", script}, options);
    out = r.stdout_text;
    return r.status == 127 ? -1 : r.status;
}

TEST(ElementTables, AgreeWithTheGenerator) {
    const std::string source = KOLVEX_SOURCE_DIR;
    std::string generated;
    const int status = run_generator(source + "/tools/make_element_tables.py", generated);
    if (status == -1) GTEST_SKIP() << "python3 is not on PATH: the element tables were not regenerated";
    if (status == 3) GTEST_SKIP() << "xraylib is not installed (python3-xraylib): the element tables were not regenerated";
    ASSERT_EQ(status, 0);
    std::ifstream in(source + "/engine/input/element_tables.cpp", std::ios::binary);
    std::stringstream committed;
    committed << in.rdbuf();
    EXPECT_EQ(generated, committed.str()) << "rerun tools/make_element_tables.py engine/input/element_tables.cpp";
}

}  // namespace
}  // namespace kolvex
