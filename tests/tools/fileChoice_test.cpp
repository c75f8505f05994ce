// The file choices: the acceptance and refusal matrix, the target test, the whole procedure.
#include "foundation/programState.h"
#include "tools/fileChoice.h"
#include "tools/protocol.h"
#include "toolsTestSupport.h"
#include "tests/common/eventWait.h"
#include "tests/common/ordinaryUser.h"
#include "tests/common/require.h"

#include "platform/targetfiles/stepHook.h"
#include "pravix.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

std::string sample(const std::string& name) { return std::string(MVK_SOURCE_DIR) + "/resources/samples/" + name; }

class FileChoiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetProgramState();
        setdllinit();
        setlanguage(2);
        state.gcPfadProto = dir.path();
        for (const auto& k : ProgramState::pfadKeys())
            if (std::string(k.key) != "PfadProto")
                state.*k.member = dir.path();
        texte = markerTexte({6, 7, 20});
        // Files with capitals in their names: the case is kept.
        copy(sample("nested.gsb"), dir / "Nested.GSB");
        copy(sample("nested.gsa"), dir / "Nested.gsa");
        writeFile(dir / "garbage.gsb", "this is no NTv2 file at all, neither binary nor ASCII\n");
        writeFile(Protokoll::pfad(), "protocol");
    }
    void TearDown() override { resetProgramState(); }
    static void copy(const std::string& from, const std::string& to) { writeFile(to, readFile(from)); }
    TempDir dir;
    std::vector<std::string> texte;
};

struct MatrixRow {
    const char* member;
    const char* file;
    int box;       // 0 accepted, 1 error, 2 notice
    const char* text; // expected box text start (the path follows where the text has "#")
};

} // namespace

TEST_F(FileChoiceTest, AcceptanceAndRefusalMatrix)
{
    const MatrixRow rows[] = {
        {"BUTANALYSEOPEN", "Nested.GSB", 0, ""},
        {"BUTANALYSEOPEN", "Nested.gsa", 0, ""},
        {"BUTANALYSEOPEN", "garbage.gsb", 1, "T6 "},
        {"BUTANALYSEOPEN", "protocol_mvk.log", 1, "T5"},
        {"BUTGITTEROPEN", "Nested.gsa", 0, ""},
        {"BUTPOLYOPEN", "Nested.GSB", 0, ""},
        {"BUTPOLYOPEN", "Nested.gsa", 2, "T20 "},
        {"BUTSHIFTOPEN", "Nested.gsa", 2, "T20 "},
        {"BUTEXPORTOPENQUELL", "Nested.gsa", 2, "T20 "},
        {"BUTIMPORTOPENQUELL", "Nested.gsa", 2, "T20 "},
        {"BUTIMPORTOPENZIEL", "Nested.gsa", 2, "T20 "},
        {"BUTEXTRACTOPEN", "Nested.gsa", 2, "T20 "},
        {"BUTASCIIOPEN", "Nested.gsa", 0, ""},
        {"BUTASCIIOPEN", "Nested.GSB", 1, "T6 "},
        {"BUTBINARYOPEN", "Nested.GSB", 0, ""},
        {"BUTBINARYOPEN", "Nested.gsa", 1, "T6 "},
        {"BUTEXTRACTOPEN", "protocol_mvk.log", 1, "T5"},
    };
    for (const MatrixRow& r : rows) {
        SCOPED_TRACE(std::string(r.member) + " " + r.file);
        const DateiFeld* f = dateiFeld(r.member);
        ASSERT_NE(f, nullptr);
        const std::string path = dir / r.file;
        WahlPruefung p = pruefeNtv2Datei(*f, path, texte);
        EXPECT_EQ(p.nBox, r.box);
        EXPECT_EQ(p.lAngenommen, r.box == 0);
        if (r.box == 0) {
            EXPECT_EQ(p.cProtokoll, "T7 " + path + " #\r\n\r\n");
            EXPECT_EQ(p.cOrdner, dir.path());
        } else if (std::string(r.text) == "T6 ") {
            // The path, ":", a line break and the library's error text.
            const std::string head = "T6 " + path + " #:\r\n";
            ASSERT_GT(p.cMeldung.size(), head.size());
            EXPECT_EQ(p.cMeldung.substr(0, head.size()), head);
        } else if (std::string(r.text) == "T20 ") {
            EXPECT_EQ(p.cMeldung, "T20 " + path + " #");
        } else {
            EXPECT_EQ(p.cMeldung, r.text);
        }
    }
}

namespace {

// The library's error text after reading the file's header as that kind.
std::string leseFehler(const std::string& path, int kind)
{
    const char* header = nullptr;
    EXPECT_EQ(getntvheader(path.c_str(), kind, &header), 0) << path;
    const char* text = nullptr;
    geterrorcode(&text);
    return text ? text : "";
}

} // namespace

// A file that neither reader takes: an evidently binary one (by its name or its first record) gets
// the binary reader's error, which says what is wrong, not the ASCII reader's guess.
TEST_F(FileChoiceTest, AnUnreadableBinaryFileGetsTheBinaryReadersError)
{
    const std::string gsb = readFile(sample("nested.gsb"));
    const std::string gsa = readFile(sample("nested.gsa"));
    writeFile(dir / "cut.gsb", gsb.substr(0, 300));
    writeFile(dir / "overview.dat", gsb.substr(0, 176)); // binary by its first record only
    writeFile(dir / "empty.gsb", "");
    writeFile(dir / "empty.gsa", "");
    writeFile(dir / "cut.gsa", gsa.substr(0, 100));
    const struct {
        const char* file;
        int kind; // whose error the box shows
    } rows[] = {{"cut.gsb", 0}, {"overview.dat", 0}, {"empty.gsb", 0}, {"empty.gsa", 1}, {"cut.gsa", 1}};
    const DateiFeld* f = dateiFeld("BUTANALYSEOPEN");
    ASSERT_NE(f, nullptr);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.file);
        const std::string path = dir / r.file;
        const std::string erwartet = leseFehler(path, r.kind);
        ASSERT_NE(erwartet, leseFehler(path, 1 - r.kind));
        WahlPruefung p = pruefeNtv2Datei(*f, path, texte);
        EXPECT_EQ(p.nBox, 1);
        EXPECT_EQ(p.cMeldung, "T6 " + path + " #:\r\n" + erwartet);
    }
}

// The target test opens an existing file for writing and asks its lock without taking it: a lock
// held on it, a writer's or a reader's, refuses it with the system's description (no window text,
// no file name); an flock does not (another kind of lock, which anyone who may read a file can
// take). A new name, also in a folder that does not exist, passes and nothing is made; an
// existing writable file passes and keeps its content and time; a file the user may not write is
// refused with the system's description, also for a user other than root.
TEST_F(FileChoiceTest, TargetTestAgainstLockedFileAndMissingFile)
{
    const DateiFeld* f = dateiFeld("BUTEXTRACTCREATE");
    ASSERT_NE(f, nullptr);
    const auto namesNow = [this] {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> before = namesNow();

    for (const std::string& name : {std::string("new.gsb"), std::string("missing/folder/new.gsb")}) {
        SCOPED_TRACE(name);
        const WahlPruefung neu = pruefeZielDatei(*f, dir / name, texte);
        EXPECT_TRUE(neu.lAngenommen) << neu.cMeldung;
        EXPECT_EQ(neu.nBox, 0);
    }
    EXPECT_EQ(namesNow(), before) << "the test made something";

    writeFile(dir / "old.gsb", "content");
    struct stat was {};
    ASSERT_EQ(::stat((dir / "old.gsb").c_str(), &was), 0);
    EXPECT_TRUE(pruefeZielDatei(*f, dir / "old.gsb", texte).lAngenommen);
    struct stat is {};
    ASSERT_EQ(::stat((dir / "old.gsb").c_str(), &is), 0);
    EXPECT_EQ(readFile(dir / "old.gsb"), "content");
    EXPECT_EQ(is.st_mtim.tv_nsec, was.st_mtim.tv_nsec);
    EXPECT_EQ(is.st_size, was.st_size);

    // An flock of a reader: not asked.
    const int flocked = ::open((dir / "old.gsb").c_str(), O_RDONLY);
    ASSERT_GE(flocked, 0);
    ASSERT_EQ(::flock(flocked, LOCK_EX), 0);
    EXPECT_TRUE(pruefeZielDatei(*f, dir / "old.gsb", texte).lAngenommen);
    ::close(flocked);

    // A reader's lock and a writer's lock, each held by another open file description.
    for (const short type : {F_RDLCK, F_WRLCK}) {
        SCOPED_TRACE(type == F_RDLCK ? "a reader's lock" : "a writer's lock");
        const int holder = ::open((dir / "old.gsb").c_str(), type == F_RDLCK ? O_RDONLY : O_RDWR);
        ASSERT_GE(holder, 0);
        struct flock lock {};
        lock.l_type = type;
        lock.l_whence = SEEK_SET;
        ASSERT_EQ(::fcntl(holder, F_OFD_SETLK, &lock), 0);
        const WahlPruefung locked = pruefeZielDatei(*f, dir / "old.gsb", texte);
        EXPECT_FALSE(locked.lAngenommen);
        EXPECT_EQ(locked.nBox, 1);
        EXPECT_EQ(locked.cMeldung, std::strerror(EAGAIN));
        ::close(holder);
    }
    EXPECT_EQ(readFile(dir / "old.gsb"), "content");

    // Write-protected, for an ordinary user: the system's description.
    OrdinaryUser user;
    MVK_REQUIRE(user.ready(), "an ordinary user (\"nobody\") to drop root's rights to");
    const std::string protectedFile = user / "protected.gsb";
    writeFile(protectedFile, "content");
    ASSERT_EQ(::chmod(protectedFile.c_str(), 0444), 0);
    const std::string denied = std::strerror(EACCES);
    EXPECT_EQ(user.run([&] {
        const WahlPruefung ro = pruefeZielDatei(*f, protectedFile, texte);
        return !ro.lAngenommen && ro.nBox == 1 && ro.cMeldung == denied ? 0 : 1;
    }),
              0)
        << "a write-protected file was not refused with \"" << denied << "\"";

    // A named pipe without a reader does not block the choice.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
    EXPECT_FALSE(pruefeZielDatei(*f, dir / "pipe", texte).lAngenommen);
    // The protocol file is refused whatever the folder is called.
    EXPECT_EQ(pruefeZielDatei(*f, Protokoll::pfad(), texte).cMeldung, "T5");
}

namespace {

// Watches a path for being opened (by anyone, for anything) from now on.
class OpenWatch {
public:
    explicit OpenWatch(const std::string& path)
        : _fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
          _watch(_fd >= 0 ? ::inotify_add_watch(_fd, path.c_str(), IN_OPEN | IN_DONT_FOLLOW) : -1)
    {
    }
    ~OpenWatch()
    {
        if (_fd >= 0)
            ::close(_fd);
    }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;
    bool watching() const { return _watch >= 0; }
    bool opened() const
    {
        alignas(inotify_event) char events[4096];
        return ::read(_fd, events, sizeof events) > 0;
    }

private:
    int _fd;
    int _watch;
};

} // namespace

// The target test asks the writers' rule and opens nothing it refuses: a pipe (not opened, not
// waited on), a device, a folder, another user's link in a folder that is sticky and writable by
// all, and another user's file there, each refused with the system's text; the user's own file
// there passes.
TEST_F(FileChoiceTest, TargetTestRefusesWhatTheWritersRefuseWithoutOpeningIt)
{
    const DateiFeld* f = dateiFeld("BUTEXTRACTCREATE");
    ASSERT_NE(f, nullptr);
    const std::string pipe = dir / "pipe.gsb";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0666), 0);
    ASSERT_EQ(::mkdir((dir / "folder.gsb").c_str(), 0755), 0);
    struct Row {
        std::string path;
        std::string text;
        bool watch; // no one else opens it meanwhile: the test sees every open
    };
    std::vector<Row> rows = {
        {pipe, std::strerror(EPERM), true},
        {"/dev/null", std::strerror(EPERM), false},
        {dir / "folder.gsb", std::strerror(EISDIR), true},
        {dir.path(), std::strerror(EISDIR), false},
    };
    OrdinaryUser nobody;
    TempDir shared;
    const std::string mine = dir / "mine.gsb";
    writeFile(mine, "mine");
    if (::geteuid() == 0 && nobody.ready()) {
        ASSERT_EQ(::chmod(shared.path().c_str(), 01777), 0);
        ASSERT_EQ(nobody.run([&] {
            ::umask(0);
            const int fd = ::open((shared / "planted.gsb").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
            return fd >= 0 && ::symlink(mine.c_str(), (shared / "link.gsb").c_str()) == 0 ? 0 : 1;
        }),
                  0);
        rows.push_back({shared / "link.gsb",
                        "The file is reached through a symbolic link in a shared folder that another user may have "
                        "put there (a link of another user's, or one of further names); the link is not followed.",
                        false});
        rows.push_back({shared / "planted.gsb",
                        "The file belongs to another user and lies in a folder where anyone may make files; it is not "
                        "written over.",
                        true});
    } else {
        MVK_REQUIRE(false, "root and an ordinary user (\"nobody\"), for another user's link and file");
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        OpenWatch watch(row.watch ? row.path : mine);
        ASSERT_TRUE(watch.watching());
        const WahlPruefung p = pruefeZielDatei(*f, row.path, texte);
        EXPECT_FALSE(p.lAngenommen);
        EXPECT_EQ(p.nBox, 1);
        EXPECT_EQ(p.cMeldung, row.text);
        EXPECT_FALSE(watch.opened()) << "the check opened it";
    }
    EXPECT_EQ(readFile(mine), "mine");
    // In German, the German text.
    const std::string language = state.gcSprache;
    state.gcSprache = "ger";
    EXPECT_EQ(pruefeZielDatei(*f, shared / "planted.gsb", texte).cMeldung,
              "Die Datei gehört einem anderen Benutzer und liegt in einem Ordner, in dem jeder Dateien anlegen darf; "
              "sie wird nicht überschrieben.");
    state.gcSprache = language;
    writeFile(shared / "own.gsb", "own");
    EXPECT_TRUE(pruefeZielDatei(*f, shared / "own.gsb", texte).lAngenommen);
}

namespace {

// The file the hook below swaps for a named pipe (with a reader of the test's) once the check holds
// it, before the check opens it.
std::string g_swapped;
std::string g_swappedAway;
int g_pipeReader = -1;
void swapForPipe(targetfiles::Step step)
{
    if (step != targetfiles::Step::Probed || g_swapped.empty())
        return;
    const std::string name = std::exchange(g_swapped, std::string());
    if (::rename(name.c_str(), g_swappedAway.c_str()) == 0 && ::mkfifo(name.c_str(), 0666) == 0)
        g_pipeReader = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

} // namespace

// A named pipe at the chosen name, with a reader waiting on it, is refused as the writers refuse it
// ("Operation not permitted"), and the check never opens it: the reader sees no writer come and go,
// also where the pipe takes the name of an ordinary file between the check's look and its open.
// A check that waited on the pipe fails the test at the guard, not hangs it.
TEST_F(FileChoiceTest, APipeAtTheTargetIsRefusedAsTheWritersRefuseItUnopened)
{
    const DateiFeld* f = dateiFeld("BUTEXTRACTCREATE");
    ASSERT_NE(f, nullptr);
    for (const bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "swapped in after the look" : "at the name");
        const std::string pipe = dir / (swapped ? "swapped.gsb" : "pipe.gsb");
        if (swapped) {
            writeFile(pipe, "ordinary");
            g_swapped = pipe;
            g_swappedAway = pipe + ".away";
            targetfiles::setStepHook(swapForPipe);
        } else {
            ASSERT_EQ(::mkfifo(pipe.c_str(), 0666), 0);
            g_pipeReader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            ASSERT_GE(g_pipeReader, 0);
        }
        // The check on a thread of its own: where it waited on the pipe, the pipe is opened here
        // for both ends after the guard, which ends the wait, and the test fails.
        std::promise<WahlPruefung> checked;
        std::future<WahlPruefung> result = checked.get_future();
        std::thread check([&] { checked.set_value(pruefeZielDatei(*f, pipe, texte)); });
        const bool ended = result.wait_for(kEventWait) == std::future_status::ready;
        if (!ended) {
            const int release = ::open(pipe.c_str(), O_RDWR | O_CLOEXEC);
            if (release >= 0)
                ::close(release);
        }
        check.join();
        targetfiles::setStepHook(nullptr);
        EXPECT_TRUE(ended) << "the check waited on the pipe";
        const WahlPruefung p = result.get();
        ASSERT_GE(g_pipeReader, 0) << "the pipe was not swapped in";
        struct pollfd seen = {g_pipeReader, POLLIN, 0};
        EXPECT_EQ(::poll(&seen, 1, 0), 0) << "the check opened the pipe";
        ::close(g_pipeReader);
        g_pipeReader = -1;
        EXPECT_FALSE(p.lAngenommen);
        EXPECT_EQ(p.nBox, 1);
        EXPECT_EQ(p.cMeldung, std::strerror(EPERM));
        struct stat st {};
        EXPECT_TRUE(::lstat(pipe.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
    }
    EXPECT_EQ(readFile(dir / "swapped.gsb.away"), "ordinary");
}

TEST_F(FileChoiceTest, WholeChoiceBusyQuestionCancelAcceptRefuse)
{
    const DateiFeld* f = dateiFeld("BUTPOLYOPEN");
    std::string field;
    std::string variable;
    std::vector<std::string> log;
    std::string answer;
    bool yes = true;
    DateiDialogAnfrage seen;
    DateiWahlUmgebung u;
    u.fragen = [&](const std::string& q) {
        log.push_back("ask " + q);
        return yes;
    };
    u.dialog = [&](const DateiDialogAnfrage& a) {
        seen = a;
        log.push_back("dialog");
        return answer;
    };
    u.meldungFehler = [&](const std::string& t) { log.push_back("error " + t); };
    u.meldungHinweis = [&](const std::string& t) { log.push_back("notice " + t); };
    u.schreibeProto = [&](const std::string& t) { log.push_back("proto " + t); };
    u.fokus = [&] { log.push_back("focus"); };
    u.feld = [&](const std::string& t) { log.push_back("field " + t); };

    // Busy: nothing at all, glBusy stays set, the focus does not move.
    state.glBusy = true;
    EXPECT_EQ(dateiWaehlen(*f, field, variable, texte, u), WahlAusgang::Beschaeftigt);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(state.glBusy);
    state.glBusy = false;

    // Empty field: no question; the dialog opens in the remembered folder.
    state.gcPfadPoly = dir / "start/";
    answer = dir / "Nested.GSB";
    EXPECT_EQ(dateiWaehlen(*f, field, variable, texte, u), WahlAusgang::Angenommen);
    EXPECT_EQ(seen.cStartName, dir / "start/.");
    EXPECT_EQ(seen.cStartOrdner, dir / "start/");
    EXPECT_EQ(seen.cCaption, "Morvaskel -- T2");
    ASSERT_EQ(seen.aFilter.size(), 2u);
    EXPECT_EQ(seen.aFilter[0], (std::pair<std::string, std::string>{"*.gsb;*.gsa", "T3"}));
    EXPECT_EQ(seen.aFilter[1], (std::pair<std::string, std::string>{"*.*", "T4"}));
    EXPECT_TRUE(seen.lOeffnen);
    EXPECT_EQ(field, dir / "Nested.GSB");
    EXPECT_EQ(variable, field);
    EXPECT_EQ(state.gcPfadPoly, dir.path());
    // The field shows the file before the protocol entry is written.
    EXPECT_EQ(log, (std::vector<std::string>{"dialog", "field " + field, "proto T7 " + field + " #\r\n\r\n", "focus"}));
    EXPECT_FALSE(state.glBusy);

    // Filled field, answer No: nothing changes.
    log.clear();
    yes = false;
    EXPECT_EQ(dateiWaehlen(*f, field, variable, texte, u), WahlAusgang::Verneint);
    EXPECT_EQ(log, (std::vector<std::string>{"ask T1", "focus"}));
    EXPECT_EQ(field, dir / "Nested.GSB");

    // Yes, then cancel: nothing changes.
    yes = true;
    answer = "  ";
    EXPECT_EQ(dateiWaehlen(*f, field, variable, texte, u), WahlAusgang::Abgebrochen);
    EXPECT_EQ(field, dir / "Nested.GSB");

    // Yes, then a file that is refused: the field is emptied, the folder stays.
    log.clear();
    state.gcPfadPoly = dir / "kept/";
    answer = dir / "Nested.gsa";
    EXPECT_EQ(dateiWaehlen(*f, field, variable, texte, u), WahlAusgang::Verweigert);
    EXPECT_EQ(field, "");
    EXPECT_EQ(variable, "");
    EXPECT_EQ(state.gcPfadPoly, dir / "kept/");
    EXPECT_EQ(log, (std::vector<std::string>{"ask T1", "dialog", "notice T20 " + answer + " #", "field ", "focus"}));
    EXPECT_FALSE(state.glBusy);
}

TEST_F(FileChoiceTest, TargetChoiceProposesNameInSaveMode)
{
    const DateiFeld* f = dateiFeld("BUTASCIICREATE");
    std::string field;
    std::string variable;
    DateiDialogAnfrage seen;
    std::string proto;
    DateiWahlUmgebung u;
    u.dialog = [&](const DateiDialogAnfrage& a) {
        seen = a;
        return dir / "out.gsb";
    };
    u.schreibeProto = [&](const std::string& t) { proto = t; };
    EXPECT_EQ(dateiWaehlen(*f, field, variable, texte, u), WahlAusgang::Angenommen);
    EXPECT_FALSE(seen.lOeffnen);
    EXPECT_TRUE(seen.lUeberschreibFrage);
    EXPECT_EQ(seen.cStartName, dir / "NTv2_a2b.gsb");
    EXPECT_EQ(seen.aFilter[0], (std::pair<std::string, std::string>{"*.gsb", "T9"}));
    EXPECT_EQ(field, dir / "out.gsb");
    EXPECT_EQ(proto, "T7 " + field + " #\r\n\r\n");
    EXPECT_FALSE(fFileExists(dir / "out.gsb"));
}
