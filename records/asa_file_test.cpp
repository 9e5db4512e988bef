// ASA carriage control on disk: each control character, appending runs,
// rewinding, and failures that must not pass for success.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "asa_file.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using rec::AsaFile;

class AsaFileTest : public ::testing::Test {
protected:
    void SetUp() override { path_ = (dir_ / "print.lst").string(); }

    std::string on_disk() const {
        std::ifstream in(path_, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void put(const std::string& bytes) const { std::ofstream(path_, std::ios::binary) << bytes; }

    kolvex::test::TempDir temp_{"records_asa"};
    fs::path dir_ = temp_.path();
    std::string path_;
};

TEST_F(AsaFileTest, EachControlCharacter) {
    AsaFile f;
    ASSERT_TRUE(f.open(path_, AsaFile::Mode::Replace));
    EXPECT_TRUE(f.write(std::vector<std::string>{" first", "0second", "1third", "+over", "xfourth", ""}));
    EXPECT_TRUE(f.close());
    EXPECT_EQ(on_disk(), "first\n\nsecond\n\fthird\rover\nfourth\n\n");
}

TEST_F(AsaFileTest, FirstRecordOfAnEmptyFile) {
    const std::pair<std::string, std::string> cases[] = {
        {"+text", "text\n"},  // nothing to overprint yet
        {"0text", "\ntext\n"},
        {"1text", "\ftext\n"},
    };
    for (const auto& [record, expected] : cases) {
        AsaFile f;
        ASSERT_TRUE(f.open(path_, AsaFile::Mode::Replace));
        f.write(record);
        f.close();
        EXPECT_EQ(on_disk(), expected) << record;
    }
}

TEST_F(AsaFileTest, CompleteAfterFlushAndOverprintAcrossIt) {
    AsaFile f;
    ASSERT_TRUE(f.open(path_, AsaFile::Mode::Replace));
    f.write(" progress 10%");
    ASSERT_TRUE(f.flush());
    EXPECT_EQ(on_disk(), "progress 10%\n");
    f.write("+progress 100%");
    ASSERT_TRUE(f.flush());
    EXPECT_EQ(on_disk(), "progress 10%\rprogress 100%\n");
}

TEST_F(AsaFileTest, LargeOutputStaysWholeRecords) {
    AsaFile f;
    ASSERT_TRUE(f.open(path_, AsaFile::Mode::Replace));
    std::string expected;
    for (int i = 0; i < 20000; ++i) {
        std::string text = "reflection " + std::to_string(i);
        f.write(" " + text);
        expected += text + "\n";
        if (i % 3 == 0) {
            f.write("+*");
            expected.back() = '\r';
            expected += "*\n";
        }
        if (i == 10000) {  // whatever has been handed over so far ends a line
            std::string partial = on_disk();
            EXPECT_FALSE(partial.empty());
            EXPECT_EQ(partial.back(), '\n');
        }
    }
    ASSERT_TRUE(f.close());
    EXPECT_EQ(on_disk(), expected);
}

TEST_F(AsaFileTest, AppendingRunsKeepTheFileNewlineTerminated) {
    put("old listing");  // left without a line end by some other writer
    for (int run = 0; run < 2; ++run) {
        AsaFile f;
        ASSERT_TRUE(f.open(path_, AsaFile::Mode::Append));
        f.write(" run " + std::to_string(run));
        ASSERT_TRUE(f.close());
    }
    EXPECT_EQ(on_disk(), "old listing\nrun 0\nrun 1\n");

    fs::remove(path_);
    AsaFile fresh;
    ASSERT_TRUE(fresh.open(path_, AsaFile::Mode::Append));
    fresh.write("1page");
    fresh.close();
    EXPECT_EQ(on_disk(), "\fpage\n");
}

// Two runs appending to one print file at the same time: each block goes to
// the end of the file as it then is, so neither overwrites the other.
TEST_F(AsaFileTest, TwoWritersAppendingKeepEachOthersRecords) {
    AsaFile first, second;
    ASSERT_TRUE(first.open(path_, AsaFile::Mode::Append));
    ASSERT_TRUE(second.open(path_, AsaFile::Mode::Append));
    ASSERT_TRUE(first.write(" first run, line 1"));
    ASSERT_TRUE(first.flush());
    ASSERT_TRUE(second.write(" second run, line 1"));
    ASSERT_TRUE(second.flush());
    ASSERT_TRUE(first.write(" first run, line 2"));
    ASSERT_TRUE(first.close());
    ASSERT_TRUE(second.close());
    EXPECT_EQ(on_disk(), "first run, line 1\nsecond run, line 1\nfirst run, line 2\n");
}

TEST_F(AsaFileTest, ReplaceEmptiesAndRewindTruncates) {
    for (AsaFile::Mode mode : {AsaFile::Mode::Replace, AsaFile::Mode::Existing}) {
        put("stale\n");
        AsaFile f;
        ASSERT_TRUE(f.open(path_, mode));
        f.write(" pass 1");
        f.flush();
        f.write(" pass 1 unflushed");
        ASSERT_TRUE(f.rewind_truncate());
        f.write("+pass 2");  // nothing left to overprint
        ASSERT_TRUE(f.close());
        EXPECT_EQ(on_disk(), "pass 2\n");
    }
}

TEST_F(AsaFileTest, FailuresAreReported) {
    AsaFile f;
    EXPECT_FALSE(f.write(" not open"));
    EXPECT_FALSE(f.open((dir_ / "no/such/dir/x.lst").string(), AsaFile::Mode::Replace));
    EXPECT_FALSE(f.is_open());
    // A temporary file removed by another thread before its owner opened it
    // is not made again under its name.
    EXPECT_FALSE(f.open((dir_ / "removed.tmp").string(), AsaFile::Mode::Existing));
    EXPECT_EQ(f.error(), ENOENT);
    EXPECT_FALSE(fs::exists(dir_ / "removed.tmp"));
    if (fs::exists("/dev/full")) {  // a device that refuses every write
        ASSERT_TRUE(f.open("/dev/full", AsaFile::Mode::Append));
        f.write(" lost");
        EXPECT_FALSE(f.close());
        ASSERT_TRUE(f.open("/dev/full", AsaFile::Mode::Replace));
        f.write(" lost");
        EXPECT_FALSE(f.flush());
        EXPECT_FALSE(f.write(" after a failure"));
        EXPECT_FALSE(f.good());
    }
}

// A FIFO is written, never read: one that no program reads fails the open
// at once, and one whose reader goes away fails the next write, where a
// reading end of the file's own would have kept the pipe open until its
// buffer filled and the write waited for ever.
TEST_F(AsaFileTest, APipeWithoutAReaderFailsInsteadOfWaiting) {
    const std::string fifo = (dir_ / "print.fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (AsaFile::Mode mode : {AsaFile::Mode::Append, AsaFile::Mode::Replace}) {
        AsaFile f;
        EXPECT_FALSE(f.open(fifo, mode));
        EXPECT_EQ(f.error(), ENXIO);
    }

    const auto previous = ::signal(SIGPIPE, SIG_IGN);   // as the engine has it
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    AsaFile f;
    ASSERT_TRUE(f.open(fifo, AsaFile::Mode::Append));
    ASSERT_TRUE(f.write(" read"));
    ASSERT_TRUE(f.flush());
    char got[5] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), ssize_t(sizeof got));
    EXPECT_EQ(std::string(got, sizeof got), "read\n");
    ::close(reader);
    f.write(" nobody reads this");
    EXPECT_FALSE(f.close());
    EXPECT_EQ(f.error(), EPIPE);
    ::signal(SIGPIPE, previous);
}

}  // namespace
