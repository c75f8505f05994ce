// One language per message: the library's texts and the writers' reasons in them follow one setting
// of the process, English until setlanguage sets it. What a process has before any setlanguage is
// seen in a fresh run of this test program (tests run before it in the same process set one).
#include "pravix.h"
#include "pravix_test_util.h"
#include "../common/ordinaryUser.h"
#include "../common/require.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace pravixtest;

namespace {

const char* const kFreshRun = "MVK_PRAVIX_FRESH_RUN";

// Runs the test that is running now again in a fresh process of this test program, its environment
// marked with kFreshRun; the calling test fails unless that run passed exactly this one test.
void runThisTestInAFreshProcess()
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    std::vector<std::string> variables{std::string(kFreshRun) + "=1"};
    for (char** v = environ; *v != nullptr; ++v)
        variables.emplace_back(*v);
    std::vector<char*> env;
    for (std::string& v : variables)
        env.push_back(v.data());
    env.push_back(nullptr);
    std::string program = "/proc/self/exe";
    char* argv[] = {program.data(), const_cast<char*>(filter.c_str()), nullptr};
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    ::posix_spawn_file_actions_adddup2(&actions, ends[1], 2);
    pid_t child = 0;
    const int started = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv, env.data());
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0)
            out.append(buffer, size_t(n));
        else if (errno != EINTR)
            break;
    }
    ::close(ends[0]);
    ASSERT_EQ(started, 0) << "the fresh run could not be started";
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
}

} // namespace

// A writer's refusal through the C interface, without setlanguage and with it: the library's sentence
// and the writers' reasons in it (the place tried, what stands in the way, what the user can do) in
// one language. The target is root's, writable by anyone, in a folder of root's, so that it is
// written in place and its copy goes to the writer's own folder; the writer's $XDG_STATE_HOME lies in
// a folder anyone may write. The writer reads only what the test put in its own folder.
TEST(Language, ARefusalAndItsReasonsSpeakOneLanguageWithOrWithoutSetlanguage)
{
    MVK_REQUIRE(::geteuid() == 0, "root, to write as another user");
    if (std::getenv(kFreshRun) == nullptr) {
        runThisTestInAFreshProcess();
        return;
    }
    ASSERT_NE(setdllinit(), 0);
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const std::string source = dir / "source.gsb";
    writeBytes(source, readBytes(sample("nested.gsb")));
    ASSERT_EQ(::chmod(source.c_str(), 0644), 0);
    const std::string target = dir / "target.gsb";
    writeBytes(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
    const std::string shared = dir / "shared/";
    ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(::chown(shared.c_str(), 4242, 4848), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
    const std::string english =
        "The target file \"" + target + "\" is not written over because no copy of its old content can be made: \"" +
        shared + "state/morvaskel/\" (a folder other users may write: \"" + shared +
        "\"). Set XDG_STATE_HOME to a folder of your own that no one else may write. The file is unchanged.";
    const std::string german = "Die Zieldatei \"" + target +
                               "\" wird nicht überschrieben, weil keine Kopie ihres alten Inhalts angelegt werden kann: \"" +
                               shared + "state/morvaskel/\" (ein Ordner, in den andere Benutzer schreiben dürfen: \"" +
                               shared +
                               "\"). Setzen Sie XDG_STATE_HOME auf einen eigenen Ordner, in den niemand sonst schreiben "
                               "darf. Die Datei ist unverändert.";
    const struct {
        uint16_t language; // 0: setlanguage is not called
        const std::string& text;
    } cases[] = {{0, english}, {1, german}, {2, english}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        const int code = runAsUser(4242, 4848, {4848}, [&]() -> int {
            ::setenv("XDG_STATE_HOME", (shared + "state").c_str(), 1);
            ::unsetenv("HOME");
            if (c.language != 0)
                setlanguage(c.language);
            if (convntvbin2gridexport(source.c_str(), target.c_str(), 1) != 0)
                return 1;
            const std::string error = lastError();
            if (error == c.text)
                return 0;
            std::fprintf(stderr, "the refusal: %s\n", error.c_str());
            return 2;
        });
        EXPECT_EQ(code, 0) << "1 written, 2 the refusal is not the whole sentence in one language (above)";
        EXPECT_EQ(readBytes(target), "old");
    }
}
