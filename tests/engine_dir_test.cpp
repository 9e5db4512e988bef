// The end-to-end support itself: the configuration text it writes and a run
// of the copied engine in its own directory.
#include "support/engine_dir.h"

#include <gtest/gtest.h>

namespace kolvex::test {
namespace {

TEST(EngineDirSupport, ConfigTextHasTheEditorsColumns) {
    std::string t = config_text({.exp = "a.exp", .print = "a.prt", .input = "in.hkl",
                                 .output = "out.hkl", .inform = 2, .oform = 4, .run = 1});
    EXPECT_NE(t.find("\nRUN      1\n"), std::string::npos);
    EXPECT_NE(t.find("\nEXP    a.exp\n"), std::string::npos);     // name from column 8
    EXPECT_NE(t.find("\nOUTPUT out.hkl\n"), std::string::npos);
    EXPECT_NE(t.find("\nINFORM  2\n"), std::string::npos);       // code in column 9
    EXPECT_NE(t.find("\nOFORM   4\n"), std::string::npos);
    EXPECT_EQ(config_text({.run = std::nullopt}).find("RUN"), std::string::npos);
}

TEST(EngineDirSupport, RunsTheCopiedEngineAndCleansUp) {
    std::filesystem::path where;
    {
        EngineDir dir;
        where = dir.path();
        ASSERT_TRUE(std::filesystem::exists(dir.engine()));
        dir.write("sub/x.txt", "abc\r\n");
        EXPECT_EQ(dir.read("sub/x.txt"), "abc\r\n");
        EngineRun r = dir.run();
        EXPECT_FALSE(r.timed_out);
        EXPECT_GE(r.status, 0);
    }
    EXPECT_FALSE(std::filesystem::exists(where));
}

}  // namespace
}  // namespace kolvex::test
