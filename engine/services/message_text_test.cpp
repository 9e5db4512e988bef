// Names and lines in messages: a long path or line is cut so that the whole
// message keeps to 256 characters, and the parts that tell most stay.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "services/message_text.h"
#include "support/temp_dir.h"

namespace kolvex {
namespace {

TEST(MessageText, LongPathKeepsItsStartItsFileNameAndTheReason) {
    const std::string path = "/data/" + std::string(400, 'd') + "/crystal_12.exp";
    const std::string m = naming("Error opening exp file ", path, ": No such file or directory");
    EXPECT_EQ(m.size(), 256u);
    EXPECT_EQ(m.rfind("Error opening exp file /data/ddd", 0), 0u);
    EXPECT_NE(m.find("...ddd"), std::string::npos);
    EXPECT_EQ(m.substr(m.size() - 42), "/crystal_12.exp: No such file or directory");
    // a short one stays whole
    EXPECT_EQ(naming("Error opening exp file ", "run.exp", ": Is a directory"), "Error opening exp file run.exp: Is a directory");
}

TEST(MessageText, QuotedLineIsCutAtItsEndAndShowsOnlyPrintingCharacters) {
    EXPECT_EQ(quoted_line("   1   2   3  12.5\t\x01\x9f   ", 80), "   1   2   3  12.5 ??");
    EXPECT_EQ(quoted_line("   1   2   3  123.45    4.56", 15), "   1   2   3...");
    EXPECT_EQ(quoted_line("      ", 15), "");
}

TEST(MessageText, ReasonOfAFailedOpen) {
    EXPECT_EQ(open_reason("/", ENOENT), "Is a directory");   // a directory, whatever the call left
    EXPECT_EQ(open_reason("/no/such/file", ENOENT), "No such file or directory");
    EXPECT_EQ(open_reason("/no/such/file", 0), "it cannot be opened");
    // a FIFO that no program reads, and a pipe whose reader has gone
    test::TempDir dir("message_text");
    ASSERT_EQ(::mkfifo(dir.file("print.fifo").c_str(), 0600), 0);
    EXPECT_EQ(open_reason(dir.file("print.fifo").string(), ENXIO), "it is a pipe that no program reads");
    EXPECT_EQ(system_reason(EPIPE), "Broken pipe: the program reading it has stopped");
}

}  // namespace
}  // namespace kolvex
