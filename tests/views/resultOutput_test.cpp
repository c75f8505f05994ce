// Result texts put out: text files, output folder.
#include "foundation/programState.h"
#include "platform/targetfiles/language.h"
#include "tests/common/ordinaryUser.h"
#include "tests/common/require.h"
#include "tests/foundation/tempDir.h"
#include "views/resultOutput.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

TEST(ResultOutput, TextFileBytesAndFailure)
{
    resetProgramState();
    TempDir dir;
    std::string err;
    ASSERT_TRUE(speichereErgebnisText(dir / "mvk_Analyse.txt", {"Line 1", "", "Länge"}, err));
    EXPECT_EQ(readFile(dir / "mvk_Analyse.txt"), "Line 1\r\n\r\nLänge\r\n");
    targetfiles::setLanguage(targetfiles::Language::English);
    EXPECT_FALSE(speichereErgebnisText(dir / "missing/x.txt", {"a"}, err));
    EXPECT_EQ(err, "The file cannot be written: No such file or directory.");
    EXPECT_EQ(ausgabeOrdner(""), "");
    EXPECT_EQ(state.gcPfadAusgabe, "");
    EXPECT_EQ(ausgabeOrdner("/Out/Maps"), "/Out/Maps/");
    EXPECT_EQ(state.gcPfadAusgabe, "/Out/Maps/");
    EXPECT_EQ(ausgabeOrdner("/Out/"), "/Out/");
    resetProgramState();
}

// A refused write is told in one language: its sentence in the language of the writers' reasons it
// takes in, which is the program's. The file is root's, writable by anyone, in a folder of root's
// (written in place, its old content kept in the writer's own folder), and the writer's
// $XDG_STATE_HOME lies in a folder anyone may write; a folder that is not there gives the
// sentence of a file that cannot be written, with the system's reason in that language.
TEST(ResultOutput, ARefusalIsOneSentenceInTheLanguageOfItsReasons)
{
    MVK_REQUIRE(::geteuid() == 0, "root, to write as another user");
    resetProgramState();
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const std::string file = dir / "result.txt";
    writeFile(file, "old");
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    const std::string shared = dir / "shared/";
    ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(::chown(shared.c_str(), 4242, 4848), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
    const struct {
        targetfiles::Language language;
        std::string path;
        std::string text;
    } cases[] = {
        {targetfiles::Language::German, file,
         "Die Datei wird nicht überschrieben, weil keine Kopie ihres alten Inhalts angelegt werden kann: \"" + shared +
             "state/morvaskel/\" (ein Ordner, in den andere Benutzer schreiben dürfen: \"" + shared +
             "\"). Setzen Sie XDG_STATE_HOME auf einen eigenen Ordner, in den niemand sonst schreiben darf. Die Datei ist "
             "unverändert."},
        {targetfiles::Language::English, file,
         "The file is not written over because no copy of its old content can be made: \"" + shared +
             "state/morvaskel/\" (a folder other users may write: \"" + shared +
             "\"). Set XDG_STATE_HOME to a folder of your own that no one else may write. The file is unchanged."},
        {targetfiles::Language::German, dir / "missing/result.txt",
         "Die Datei kann nicht geschrieben werden: Datei oder Ordner nicht vorhanden."},
        {targetfiles::Language::English, dir / "missing/result.txt",
         "The file cannot be written: No such file or directory."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        const int code = runAsUser(4242, 4848, {4848}, [&]() -> int {
            ::setenv("XDG_STATE_HOME", (shared + "state").c_str(), 1);
            ::unsetenv("HOME");
            targetfiles::setLanguage(c.language);
            std::string fehler;
            if (speichereErgebnisText(c.path, {"new"}, fehler))
                return 1;
            return ::write(ends[1], fehler.data(), fehler.size()) == static_cast<ssize_t>(fehler.size()) ? 0 : 2;
        });
        ::close(ends[1]);
        std::string text;
        char buffer[256];
        for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<size_t>(n));
        ::close(ends[0]);
        EXPECT_EQ(code, 0) << "1 written, 2 the text did not reach the test";
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(readFile(file), "old");
    }
}
