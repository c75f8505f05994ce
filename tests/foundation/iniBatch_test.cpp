// A batch of settings writes (platform/sys/profile.h, ProfileBatch), as the session's save uses it:
// with the file free the same file as key-by-key writes, in one save; the batch's reads see its
// writes; with a reader that holds the file past the lock wait none of the keys and one wait in all;
// a batch that takes over the writes of one whose save was given up; section "Config" alone in one
// save.
#include "foundation/iniFunc.h"
#include "foundation/programState.h"
#include "foundation/settings.h"
#include "platform/sys/files.h"
#include "platform/sys/profile.h"
#include "platform/targetfiles/openWrites.h"
#include "platform/targetfiles/stepHook.h"
#include "tempDir.h"
#include "../common/fileLocks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Another program that reads the file: holds a read lock on it until released.
class Reader {
public:
    explicit Reader(const std::string& file)
        : _child([file] {
              const int fd = ::open(file.c_str(), O_RDONLY);
              struct flock read {};
              read.l_type = F_RDLCK;
              read.l_whence = SEEK_SET;
              return fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &read) == 0;
          })
    {
    }
    bool holding() const { return _child.ready(); }
    void release() { _child.stop(); }

private:
    Background _child;
};

// What the writers did meanwhile: waits for a lock held elsewhere that ended, files put in place.
std::atomic<int> g_waits{0};
std::atomic<int> g_placed{0};
void countSteps(targetfiles::Step step)
{
    if (step == targetfiles::Step::WaitEnding)
        ++g_waits;
    if (step == targetfiles::Step::Placed)
        ++g_placed;
}

class Counted {
public:
    Counted()
    {
        g_waits = 0;
        g_placed = 0;
        targetfiles::setStepHook(&countSteps);
    }
    ~Counted()
    {
        targetfiles::setStepHook(nullptr);
        SetWhileFileLockWaits({});
        SetFileLockWait(10s);
    }
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;
};

// The keys of a session, written one by one as the program's session save writes them: section
// "Config", then the places of two tool windows, one of them in a section new to the file; and a
// key removed.
void writeTheSession(const std::string& file)
{
    const char* const config[][2] = {
        {"Farben", "255000000000255000000000255255255000000255255"}, {"Gradient", "042"}, {"GradDir", "007"},
        {"Ansicht", "00010000200080000600"}, {"Sprache", "ger"}, {"Tooltip", "F"}, {"Begruessung", "T"},
        {"EndeNachfrage", "T"}, {"PfadProto", "/home/user/UserData/"}, {"PfadAnalyse", "/home/user/grids/"}};
    for (const auto& key : config)
        writeIniString("Config", key[0], key[1], file);
    writeIniString("Shift", "Ansicht", "00001000020030000200", file);
    writeIniString("Analyse", "Ansicht", "00003000040036000250", file);
    WritePrivateProfileStringA("Config", "TextEditor", nullptr, file);
}

} // namespace

// With the file free, a batch leaves the same file as the writes one by one leave (a new file, one
// with sections of its own, a hand-edited one with CR LF), in one save of the file.
TEST(IniBatch, WithTheFileFreeTheFileIsWhatKeyByKeyWritesMakeInOneSave)
{
    const char* const starts[] = {
        nullptr, // no file yet
        "[Copyright]\nVersion=Morvaskel 7.01\n\n[Config]\nGradient=015\nTextEditor=/usr/bin/kate\n",
        "[config]\r\nSprache=eng\r\n\r\n[Shift]\r\nAnsicht=00050000500050000500\r\n",
    };
    for (const char* start : starts) {
        SCOPED_TRACE(start != nullptr ? start : "(no file)");
        TempDir dir;
        const std::string oneByOne = dir / "one.ini";
        const std::string batched = dir / "batch.ini";
        if (start != nullptr) {
            writeFile(oneByOne, start);
            writeFile(batched, start);
        }
        writeTheSession(oneByOne);
        Counted counted;
        ProfileBatch batch(batched);
        writeTheSession(batched);
        EXPECT_EQ(g_placed, 0) << "a write of the batch was made before its close";
        ASSERT_TRUE(batch.close());
        EXPECT_EQ(g_placed, 1) << "not one save";
        EXPECT_EQ(readFile(batched), readFile(oneByOne));
    }
}

// The reads of the file on the thread of an open batch see its writes, the file itself does not
// until the batch is closed; a batch opened inside it joins it (its close writes nothing); a batch
// destroyed without its close writes nothing.
TEST(IniBatch, ItsReadsSeeItsWritesAndOnlyTheOutermostWrites)
{
    TempDir dir;
    const std::string f = dir / "m.ini";
    writeFile(f, "[Config]\nSprache=eng\nTooltip=T\n");
    {
        ProfileBatch batch(f);
        ASSERT_TRUE(writeIniString("Config", "Sprache", "ger", f));
        ASSERT_TRUE(writeIniString("Shift", "Ansicht", "x", f));
        ASSERT_TRUE(WritePrivateProfileStringA("Config", "Tooltip", nullptr, f));
        EXPECT_EQ(getIniString("Config", "Sprache", f), "ger");
        EXPECT_EQ(getIniString("Shift", "Ansicht", f), "x");
        EXPECT_EQ(getIniString("Config", "Tooltip", f), "");
        EXPECT_EQ(GetPrivateProfileSectionNames(f), (std::vector<std::string>{"Config", "Shift"}));
        {
            ProfileBatch inner(f);
            ASSERT_TRUE(writeIniString("Config", "Gradient", "042", f));
            EXPECT_TRUE(inner.close());
        }
        EXPECT_EQ(getIniString("Config", "Gradient", f), "042");
        EXPECT_EQ(readFile(f), "[Config]\nSprache=eng\nTooltip=T\n");
        EXPECT_FALSE(writeIniString("Config", "Sprache", "a\nb", f)) << "a line break is refused in a batch too";
        ASSERT_TRUE(batch.close());
    }
    EXPECT_EQ(readFile(f), "[Config]\nSprache=ger\nGradient=042\n\n[Shift]\nAnsicht=x\n");
    {
        ProfileBatch dropped(f);
        ASSERT_TRUE(writeIniString("Config", "Sprache", "slv", f));
    }
    EXPECT_EQ(getIniString("Config", "Sprache", f), "ger");
    ASSERT_TRUE(writeIniString("Config", "Sprache", "eng", f)) << "a write after the batch is a save of its own";
    EXPECT_EQ(getIniString("Config", "Sprache", f), "eng");
}

// Another program reads the file and holds its read lock: the batch waits once, and gets every key
// in where the reader lets go within that wait, none where it holds on past it (also where it would
// let go in a second wait, where saves of single keys would wait again and some get in), and the
// file stays whole.
TEST(IniBatch, AReaderHeldPastTheOneWaitGetsNoneOfTheKeysAndOneWithinItAll)
{
    enum class LetsGo { WithinTheWait, InASecondWait, Never };
    for (LetsGo letsGo : {LetsGo::WithinTheWait, LetsGo::InASecondWait, LetsGo::Never}) {
        SCOPED_TRACE(letsGo == LetsGo::WithinTheWait ? "within the wait"
                     : letsGo == LetsGo::InASecondWait ? "in a second wait"
                                                       : "never");
        TempDir dir;
        const std::string f = dir / "m.ini";
        const std::string before = "[Copyright]\nVersion=Morvaskel 7.01\n\n[Config]\nGradient=015\n";
        writeFile(f, before);
        const std::string expected = dir / "expected.ini";
        writeFile(expected, before);
        writeTheSession(expected);

        auto reader = std::make_unique<Reader>(f);
        ASSERT_TRUE(reader->holding());
        Counted counted;
        SetFileLockWait(300ms);
        if (letsGo != LetsGo::Never)
            SetWhileFileLockWaits([&reader, letsGo] {
                if (letsGo == LetsGo::WithinTheWait || g_waits > 0)
                    reader->release();
            });
        ProfileBatch batch(f);
        writeTheSession(f);
        const bool written = batch.close();
        EXPECT_EQ(g_waits, 1) << "not one wait in all";
        if (letsGo == LetsGo::WithinTheWait) {
            EXPECT_TRUE(written);
            EXPECT_EQ(readFile(f), readFile(expected));
        } else {
            EXPECT_FALSE(written);
            EXPECT_EQ(LastWriteFault(), WriteFault::InUse);
            EXPECT_EQ(readFile(f), before) << "some keys were written";
        }
        reader.reset();
        EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"expected.ini", "m.ini"}));
    }
}

// A batch that takes over: where a batch's save waits and is given up from its wait (the display went
// away; the process ends from there), a batch opened then with TakeOver writes what that one had, with
// its own writes, in one save; so does one opened while a batch is still recording.
TEST(IniBatch, ABatchThatTakesOverWritesWhatOneGivenUpOrStillOpenHad)
{
    for (bool givenUp : {true, false}) {
        SCOPED_TRACE(givenUp ? "taken over from inside the wait of a save given up" : "taken over from an open batch");
        TempDir dir;
        const std::string f = dir / "m.ini";
        writeFile(f, "[Config]\nSprache=eng\n");
        auto reader = std::make_unique<Reader>(f);
        ASSERT_TRUE(reader->holding());
        Counted counted;
        SetFileLockWait(3s);
        bool tookOver = false;
        bool lastSave = false;
        const auto saveLast = [&] {
            tookOver = true;
            ProfileBatch last(f, ProfileBatch::Start::TakeOver);
            writeIniString("Config", "Tooltip", "F", f);
            lastSave = last.close();
        };
        ProfileBatch first(f);
        writeIniString("Config", "Sprache", "ger", f);
        writeIniString("Shift", "Ansicht", "x", f);
        if (givenUp) {
            SetWhileFileLockWaits([&] {
                if (tookOver)
                    return;
                targetfiles::abandonOpenWrites();
                reader->release();
                saveLast();
            });
            EXPECT_FALSE(first.close()) << "the save given up reported it was written";
        } else {
            reader->release();
            saveLast();
        }
        EXPECT_TRUE(lastSave);
        EXPECT_EQ(readFile(f), "[Config]\nSprache=ger\nTooltip=F\n\n[Shift]\nAnsicht=x\n");
    }
}

// Section "Config" saved alone (as a run-time error saves it) is one save too: with the file free,
// every key in one save; with a reader held past the wait, none of them after one wait.
TEST(IniBatch, SectionConfigSavedAloneIsOneSave)
{
    for (bool held : {false, true}) {
        SCOPED_TRACE(held ? "the file held" : "the file free");
        TempDir dir;
        const std::string f = dir / "m.ini";
        const std::string before = "[Copyright]\nVersion=Morvaskel 7.01\n";
        writeFile(f, before);
        resetProgramState();
        state.gcSprache = "ger";
        std::unique_ptr<Reader> reader;
        if (held) {
            reader = std::make_unique<Reader>(f);
            ASSERT_TRUE(reader->holding());
        }
        Counted counted;
        SetFileLockWait(300ms);
        const Ansicht shell{10, 20, 800, 600};
        EXPECT_EQ(konfigSichern(f, &shell), !held);
        if (held) {
            EXPECT_EQ(g_waits, 1) << "not one wait in all";
            EXPECT_EQ(readFile(f), before);
        } else {
            EXPECT_EQ(g_placed, 1) << "not one save";
            EXPECT_EQ(getIniString("Config", "Sprache", f), "ger");
            EXPECT_EQ(getIniString("Config", "Ansicht", f), "00010000200080000600");
        }
        resetProgramState();
    }
}
