// The text log file on a temporary folder: entry format, pending text of a failed write, reading back.
#include "classlib/gcsLogFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class GcsLogFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("mvk_logfile_" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    std::string path(const char* name = "a.log") const { return (folder / name).string(); }
    std::string contents(const char* name = "a.log") const
    {
        std::ifstream in(folder / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void put(const std::string& text, const char* name = "a.log") const
    {
        std::ofstream(folder / name, std::ios::binary) << text;
    }
    fs::path folder;
};

// Files this process writes cannot grow past the given size while the object lives (a write past it
// fails with EFBIG instead of ending the process).
struct FileSizeLimit {
    explicit FileSizeLimit(rlim_t bytes)
    {
        struct sigaction ignore{};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &oldAction);
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved);
        sigaction(SIGXFSZ, &oldAction, nullptr);
    }
    struct sigaction oldAction{};
    rlimit saved{};
};

TEST_F(GcsLogFileTest, DefaultsCreateTestLogInTheCurrentFolderAndAppend)
{
    const fs::path before = fs::current_path();
    fs::current_path(folder);
    put("alt\r\n", "Test.log");
    {
        GcsLogFile log;
        EXPECT_TRUE(log.isOpen());
        EXPECT_EQ(log.fileName(), "Test.log");
        EXPECT_TRUE(log.write("eins"));
        EXPECT_TRUE(log.write());
        EXPECT_TRUE(log.close());
        EXPECT_FALSE(log.isOpen());
    }
    fs::current_path(before);
    EXPECT_EQ(contents("Test.log"), "alt\r\neins\r\n\r\n");
}

TEST_F(GcsLogFileTest, EntryFormatFollowsTheFlags)
{
    struct Case
    {
        bool newLine, date, time;
        const char* pattern;
    };
    const Case cases[] = {
        {true, true, true, R"(\d{8} \d\d:\d\d:\d\d Start\r\n\d{8} \d\d:\d\d:\d\d \r\n)"},
        {true, true, false, R"(\d{8} Start\r\n\d{8} \r\n)"},
        {true, false, true, R"(\d\d:\d\d:\d\d Start\r\n\d\d:\d\d:\d\d \r\n)"},
        {false, false, false, R"(Start)"}, // entries run together, the empty one adds nothing
    };
    for (const Case& c : cases) {
        fs::remove(path());
        GcsLogFile log(path(), c.newLine, c.date, c.time);
        ASSERT_TRUE(log.write("Start"));
        ASSERT_TRUE(log.write());
        ASSERT_TRUE(log.close());
        EXPECT_TRUE(std::regex_match(contents(), std::regex(c.pattern))) << c.pattern << " / " << contents();
    }
    // The date stamp is today's, year first (the day it was written: read before and after it, for
    // a write across midnight).
    const auto today = [] {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char day[16];
        std::strftime(day, sizeof day, "%Y%m%d ", &local);
        return std::string(day);
    };
    const std::string before = today();
    GcsLogFile log(path(), false, true, false, false);
    log.write();
    log.close();
    const std::string after = today();
    EXPECT_TRUE(contents() == before || contents() == after) << contents() << " written between " << before << "and "
                                                             << after;
}

TEST_F(GcsLogFileTest, WriteLineIgnoresStampsAndLineEndFlag)
{
    GcsLogFile log(path(), false, true, true);
    EXPECT_TRUE(log.writeLine("nur"));
    EXPECT_TRUE(log.writeLine());
    log.close();
    EXPECT_EQ(contents(), "nur\r\n\r\n");
}

TEST_F(GcsLogFileTest, WritesGoToTheEndAndAppendOrEmptyAtOpen)
{
    put("eins\r\nzwei\r\n");
    {
        GcsLogFile log(path());
        log.goTop();
        EXPECT_TRUE(log.write("drei"));
        log.goTop();
        EXPECT_EQ(log.readLine(), "eins");
        log.close();
    }
    EXPECT_EQ(contents(), "eins\r\nzwei\r\ndrei\r\n");
    GcsLogFile fresh(path(), true, false, false, false);
    EXPECT_TRUE(fresh.isOpen());
    EXPECT_EQ(fresh.size(), 0u);
    fresh.close();
    EXPECT_EQ(contents(), "");
}

TEST_F(GcsLogFileTest, ReadingBack)
{
    put("eins\r\nzwei\nlang-zeile\r\n\r\nletzte");
    GcsLogFile log(path(), true, false, false, true, 4);
    // Right after opening in append mode the position is at the start: the whole file is counted.
    EXPECT_EQ(log.lineCount(), 5u);
    EXPECT_EQ(log.lineCount(), 0u);
    EXPECT_TRUE(log.eof());
    log.goTop();
    EXPECT_EQ(log.readLine(), "eins");
    EXPECT_EQ(log.lastError(), 0u);
    EXPECT_EQ(log.readLine(), "zwei");
    EXPECT_EQ(log.readLine(), "lang"); // at most 4 bytes; the rest is a line of its own
    EXPECT_EQ(log.readLine(), "-zei");
    EXPECT_EQ(log.readLine(), "le");
    EXPECT_EQ(log.readLine(), "");
    EXPECT_EQ(log.readLine(), "letz");
    EXPECT_EQ(log.readLine(), "te");
    EXPECT_TRUE(log.eof());
    EXPECT_EQ(log.readLine(), "");

    EXPECT_FALSE(log.seek(0, 2));
    EXPECT_TRUE(log.eof());
    EXPECT_TRUE(log.seek(-6, 2));
    EXPECT_EQ(log.readLine(), "letz");
    EXPECT_TRUE(log.seek(6, 0));
    EXPECT_EQ(log.readLine(), "zwei");
    EXPECT_TRUE(log.seek(-5));
    EXPECT_EQ(log.readLine(), "zwei");
    log.goBottom();
    EXPECT_TRUE(log.eof());
}

TEST_F(GcsLogFileTest, SizeOfNewFileAndAfterAWrite)
{
    GcsLogFile log(path());
    EXPECT_EQ(log.size(), 0u);
    log.write("abc");
    EXPECT_EQ(log.size(), 5u);
    EXPECT_TRUE(log.eof());
}

TEST_F(GcsLogFileTest, FailedOpenIsSeenThroughIsOpenAndLastError)
{
    GcsLogFile log((folder / "fehlt" / "a.log").string());
    EXPECT_FALSE(log.isOpen());
    EXPECT_EQ(log.lastError(), static_cast<std::uint32_t>(ENOENT));
    EXPECT_FALSE(log.write("x"));
    EXPECT_EQ(log.buffer(), "x\r\n");
    EXPECT_FALSE(log.writeLine("y"));
    EXPECT_EQ(log.readLine(), "");
    EXPECT_EQ(log.lineCount(), 0u);
    EXPECT_EQ(log.size(), 0u);
    EXPECT_TRUE(log.close());
}

// A write that does not fit keeps its entry pending; nothing of it stays in the file, and the next
// write puts the old entry and the new one out in that order.
TEST_F(GcsLogFileTest, FailedWriteStaysPendingAndGoesOutFirst)
{
    GcsLogFile log(path());
    ASSERT_TRUE(log.write("eins"));
    bool written = false;
    std::string fileThen;
    {
        FileSizeLimit limit(8); // room for a part of the next entry only
        written = log.write("zweite Zeile");
        fileThen = contents();
    }

    EXPECT_FALSE(written);
    EXPECT_EQ(log.lastError(), static_cast<std::uint32_t>(EFBIG));
    EXPECT_EQ(log.buffer(), "zweite Zeile\r\n");
    EXPECT_EQ(fileThen, "eins\r\n");
    ASSERT_TRUE(log.write("drei"));
    EXPECT_EQ(log.buffer(), "");
    log.close();
    EXPECT_EQ(contents(), "eins\r\nzweite Zeile\r\ndrei\r\n");
}

TEST_F(GcsLogFileTest, CloseWritesPendingTextOnce)
{
    GcsLogFile log(path());
    {
        FileSizeLimit limit(0);
        EXPECT_FALSE(log.write("a"));
        EXPECT_FALSE(log.write("b"));
    }
    EXPECT_EQ(log.buffer(), "a\r\nb\r\n");
    EXPECT_TRUE(log.close());
    EXPECT_FALSE(log.isOpen());
    EXPECT_TRUE(log.close());
    EXPECT_EQ(contents(), "a\r\nb\r\n");
}

} // namespace
