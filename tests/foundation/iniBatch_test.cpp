// A batch of settings writes (platform/sys/profile.h, ProfileBatch), as the session's save uses it:
// with the file free the same file as key-by-key writes, in one save; the batch's reads see its
// writes; with a reader that holds the file past the lock wait none of the keys and one wait in all;
// what another program writes meanwhile stays; a write made while its close waits is never reported
// written and then lost; it takes no write of another file; a batch that takes over the writes of
// one whose save was given up; section "Config" alone in one save.
#include "foundation/iniFunc.h"
#include "foundation/programState.h"
#include "foundation/settings.h"
#include "platform/sys/files.h"
#include "platform/sys/profile.h"
#include "platform/targetfiles/openWrites.h"
#include "platform/targetfiles/stepHook.h"
#include "platform/targetfiles/targetLock.h"
#include "tempDir.h"
#include "../common/eventWait.h"
#include "../common/fileLocks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <string>
#include <sys/wait.h>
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

// Another program changes the file in place, under a write lock of its own (as a program that
// saves with the file held does), in a process of its own: `from` becomes `to`. True where it did.
bool changedByAnotherProgram(const std::string& file, const std::string& from, const std::string& to)
{
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(file.c_str(), O_RDWR);
        struct flock write {};
        write.l_type = F_WRLCK;
        write.l_whence = SEEK_SET;
        if (fd < 0 || ::fcntl(fd, F_OFD_SETLKW, &write) != 0)
            ::_exit(1);
        std::string text = readFile(file);
        const std::size_t at = text.find(from);
        if (at == std::string::npos)
            ::_exit(2);
        writeFile(file, text.replace(at, from.size(), to));
        ::_exit(0);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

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
// in where the reader lets go within that wait, none where it holds on past it (the wait runs out
// as the windows are served; also where the reader would let go in a second wait, where saves of
// single keys would wait again and some get in), and the file stays whole.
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
        SetFileLockWait(kEventWait);
        SetWhileFileLockWaits([&reader, letsGo] {
            if (letsGo == LetsGo::WithinTheWait || (letsGo == LetsGo::InASecondWait && g_waits > 0))
                reader->release();
            else
                targetfiles::advanceLockClockForTests(kEventWait); // the wait runs out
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

// Another program changes a key the batch does not write (in place, under its own lock) after the
// batch has read the file: between the batch's writes and its close, as the close opens the file
// (before it asks for the lock), and while the close waits for the lock that program holds. The
// close makes the batch's changes on what the file holds once it has the lock: the other program's
// key stays, and the file is what the key-by-key writes make of the changed file.
TEST(IniBatch, AKeyAnotherProgramChangesBeforeTheBatchHasTheLockStays)
{
    enum class When { BeforeTheClose, AsTheCloseOpensTheFile, WhileTheCloseWaits };
    const struct {
        const char* what;
        When when;
    } cases[] = {
        {"between the batch's writes and its close", When::BeforeTheClose},
        {"as the close opens the file", When::AsTheCloseOpensTheFile},
        {"while the close waits for the other program's lock", When::WhileTheCloseWaits},
    };
    const std::string before = "[Copyright]\nVersion=Morvaskel 7.01\n\n[Config]\nGradient=015\n";
    const std::string changed = "[Copyright]\nVersion=Morvaskel 7.02\n\n[Config]\nGradient=015\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string f = dir / "m.ini";
        writeFile(f, before);
        const std::string expected = dir / "expected.ini";
        writeFile(expected, changed);
        writeTheSession(expected);

        Counted counted;
        SetFileLockWait(kEventWait);
        std::unique_ptr<LockHolder> holder;
        bool changedMeanwhile = false;
        static std::function<void()> s_atOpen;
        if (c.when == When::AsTheCloseOpensTheFile) {
            s_atOpen = [&] {
                if (!changedMeanwhile)
                    changedMeanwhile = changedByAnotherProgram(f, "7.01", "7.02");
            };
            targetfiles::setStepHook([](targetfiles::Step step) {
                countSteps(step);
                if (step == targetfiles::Step::TargetOpened)
                    s_atOpen();
            });
        }
        if (c.when == When::WhileTheCloseWaits) {
            holder = std::make_unique<LockHolder>(f);
            ASSERT_TRUE(holder->holding());
            SetWhileFileLockWaits([&] {
                if (changedMeanwhile)
                    return;
                // The program that holds the file writes it and lets go.
                std::string text = readFile(f);
                writeFile(f, text.replace(text.find("7.01"), 4, "7.02"));
                changedMeanwhile = true;
                holder->release();
            });
        }
        ProfileBatch batch(f);
        writeTheSession(f);
        EXPECT_EQ(getIniString("Copyright", "Version", f), "Morvaskel 7.01") << "the batch did not read the file before the other program changed it";
        if (c.when == When::BeforeTheClose)
            changedMeanwhile = changedByAnotherProgram(f, "7.01", "7.02");
        const bool written = batch.close();
        targetfiles::setStepHook(&countSteps);
        s_atOpen = nullptr;
        ASSERT_TRUE(changedMeanwhile) << "the other program did not change the file";
        EXPECT_TRUE(written);
        EXPECT_EQ(g_placed, 1) << "not one save";
        EXPECT_EQ(readFile(f), readFile(expected)) << "the other program's key was lost";
    }
}

// A write of the file made while the batch's close waits for the lock (from the windows the program
// serves there): a key set on its own, a key the batch wrote too, or a batch of its own. It is no
// part of the batch's save (whose keys are made on the file as it is read under the lock), and it
// cannot be a save of its own then: the file is the batch's for its save. It is refused at once
// (the file in use) and reported not written, whether the batch's save then gets the file (the
// reader lets go) or not (the save is given up from the wait), and its key is in the file only where the batch wrote it: a write is never reported written and
// then lost. So also where the batch that waits took over what an open batch of the file had (a
// last save, after which that one is never closed): the write is not recorded in that one.
TEST(IniBatch, AWriteMadeWhileItsCloseWaitsIsReportedNotWrittenAndIsNotLost)
{
    enum class Way { AKey, AKeyTheBatchWrote, ABatchOfItsOwn };
    for (const bool tookOver : {false, true})
        for (const bool letsGo : {true, false})
            for (const Way way : {Way::AKey, Way::AKeyTheBatchWrote, Way::ABatchOfItsOwn}) {
                SCOPED_TRACE(std::string(tookOver ? "a batch that took over an open one's writes" : "a batch") + ", " +
                             (letsGo ? "the reader lets go within the wait" : "the save given up from the wait") +
                             ", " +
                             (way == Way::AKey               ? "a key"
                              : way == Way::AKeyTheBatchWrote ? "a key the batch wrote"
                                                              : "a batch of its own"));
                TempDir dir;
                const std::string f = dir / "m.ini";
                const std::string before = "[Config]\nSprache=eng\n";
                writeFile(f, before);
                auto reader = std::make_unique<Reader>(f);
                ASSERT_TRUE(reader->holding());
                Counted counted;
                SetFileLockWait(kEventWait);
                bool tried = false;
                bool reported = true;
                WriteFault fault = WriteFault::None;
                SetWhileFileLockWaits([&] {
                    if (tried)
                        return;
                    tried = true;
                    const char* key = way == Way::AKeyTheBatchWrote ? "Sprache" : "Tooltip";
                    if (way == Way::ABatchOfItsOwn) {
                        ProfileBatch own(f);
                        reported = writeIniString("Config", key, "F", f);
                        reported = own.close() && reported;
                    } else {
                        reported = writeIniString("Config", key, "F", f);
                    }
                    fault = LastWriteFault();
                    if (letsGo)
                        reader->release();
                    else
                        (void)targetfiles::abandonOpenWrites();
                });
                bool written = false;
                {
                    ProfileBatch open(f);
                    ASSERT_TRUE(writeIniString("Config", "Sprache", "ger", f));
                    if (tookOver) {
                        ProfileBatch last(f, ProfileBatch::Start::TakeOver);
                        written = last.close();
                    } else {
                        written = open.close();
                    }
                }
                SetWhileFileLockWaits({});
                reader.reset();
                ASSERT_TRUE(tried) << "the close did not wait";
                EXPECT_EQ(written, letsGo);
                EXPECT_FALSE(reported) << "the write made during the wait was reported written";
                EXPECT_EQ(fault, WriteFault::InUse);
                EXPECT_EQ(readFile(f), letsGo ? "[Config]\nSprache=ger\n" : before);
                EXPECT_EQ(g_placed, letsGo ? 1 : 0);
            }
}

// A batch takes the writes of its own file alone. While a batch of a.ini is open, a write of b.ini
// (in the same folder) is a save of b.ini at once and its reads read b.ini; so it is while a.ini's
// close waits; a batch of b.ini opened inside a.ini's writes b.ini alone; and a batch that takes
// over what this thread recorded for a.ini takes nothing recorded for b.ini. a.ini's save holds
// none of b.ini's keys.
TEST(IniBatch, ItTakesNoWriteOfAnotherFile)
{
    enum class Way { AWrite, AWriteWhileTheCloseWaits, ABatchOfTheOther, ATakeOver };
    const struct {
        const char* what;
        Way way;
    } cases[] = {
        {"a write of b.ini", Way::AWrite},
        {"a write of b.ini while a.ini's close waits", Way::AWriteWhileTheCloseWaits},
        {"a batch of b.ini inside a.ini's", Way::ABatchOfTheOther},
        {"a batch that takes over a.ini's writes, with b.ini's recorded", Way::ATakeOver},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string a = dir / "a.ini";
        const std::string b = dir / "b.ini";
        writeFile(a, "[Config]\nSprache=eng\n");
        writeFile(b, "[Config]\nSprache=eng\n");
        Counted counted;
        std::unique_ptr<Reader> reader;
        bool bWritten = false;
        std::string bSeen;
        if (c.way == Way::AWriteWhileTheCloseWaits) {
            reader = std::make_unique<Reader>(a);
            ASSERT_TRUE(reader->holding());
            SetFileLockWait(kEventWait);
            SetWhileFileLockWaits([&] {
                if (bWritten)
                    return;
                bWritten = writeIniString("Shift", "Ansicht", "b", b);
                bSeen = readFile(b);
                reader->release();
            });
        }
        {
            ProfileBatch batchA(a);
            ASSERT_TRUE(writeIniString("Config", "Sprache", "ger", a));
            switch (c.way) {
            case Way::AWrite:
                bWritten = writeIniString("Shift", "Ansicht", "b", b);
                bSeen = readFile(b);
                EXPECT_EQ(getIniString("Config", "Sprache", b), "eng") << "a read of b.ini read a.ini's batch";
                break;
            case Way::AWriteWhileTheCloseWaits:
                break;
            case Way::ABatchOfTheOther: {
                ProfileBatch batchB(b);
                ASSERT_TRUE(writeIniString("Shift", "Ansicht", "b", b));
                EXPECT_EQ(getIniString("Shift", "Ansicht", a), "") << "a read of a.ini read b.ini's batch";
                bWritten = batchB.close();
                bSeen = readFile(b);
                break;
            }
            case Way::ATakeOver: {
                ProfileBatch batchB(b);
                ASSERT_TRUE(writeIniString("Shift", "Ansicht", "b", b));
                {
                    ProfileBatch last(a, ProfileBatch::Start::TakeOver);
                    ASSERT_TRUE(writeIniString("Config", "Tooltip", "F", a));
                    EXPECT_TRUE(last.close());
                }
                EXPECT_EQ(readFile(a), "[Config]\nSprache=ger\nTooltip=F\n") << "the take-over of a.ini";
                bWritten = batchB.close();
                bSeen = readFile(b);
                break;
            }
            }
            if (c.way != Way::ATakeOver) {
                EXPECT_TRUE(batchA.close());
            }
        }
        SetWhileFileLockWaits({});
        reader.reset();
        EXPECT_TRUE(bWritten) << "b.ini's write was not written";
        EXPECT_EQ(bSeen, "[Config]\nSprache=eng\n\n[Shift]\nAnsicht=b\n") << "b.ini's write was not in b.ini at once";
        EXPECT_EQ(readFile(b), "[Config]\nSprache=eng\n\n[Shift]\nAnsicht=b\n");
        EXPECT_EQ(readFile(a), c.way == Way::ATakeOver ? "[Config]\nSprache=ger\nTooltip=F\n" : "[Config]\nSprache=ger\n")
            << "a.ini's save holds b.ini's keys";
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
        SetFileLockWait(kEventWait);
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
// every key in one save; with a reader held past the wait (which runs out as the windows are
// served), none of them after one wait.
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
        SetFileLockWait(kEventWait);
        SetWhileFileLockWaits([] { targetfiles::advanceLockClockForTests(kEventWait); });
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
