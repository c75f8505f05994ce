// The metafile canvas writes its file as a whole: a canvas killed while it writes leaves the old file
// and no temporary file beside it, and the next canvas replaces the file (and takes away the lock
// file the killed one left).
#include "graphics/canvases/gEnhMetaFile.h"
#include "graphics/graphics.h"
#include "platform/sys/files.h"
#include "tests/common/fileLocks.h"
#include "tests/common/syncRecorder.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Draws many lines on a canvas for the file and destroys it, which writes the file.
void drawMetafile(const std::string& file, int lines)
{
    GEnhMetaFile canvas(file, 100.0, 100.0, std::string("test"), false);
    for (int i = 0; i < lines; ++i)
        canvas._oGraphics->paintLine(i % 90, 0, 90 - i % 90, 90);
    canvas.destroy();
}

} // namespace

TEST(MetafileSafeWrite, KilledCanvasLeavesTheOldFileAndNoTemporaryFile)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const std::string dir = tmp.path().toStdString();
    const std::string file = dir + "/m.emf";
    drawMetafile(file, 10);
    std::string before;
    bool exists = false;
    ASSERT_TRUE(readWholeFile(file, before, exists));
    ASSERT_GT(before.size(), 100u);

    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Stopped when every byte of the new file is written and nothing is renamed yet.
        syncrecorder::beforeFileSync() = [] { ::raise(SIGKILL); };
        drawMetafile(file, 20000);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the canvas was not stopped while it wrote";
    std::string after;
    ASSERT_TRUE(readWholeFile(file, after, exists));
    EXPECT_EQ(after, before);
    EXPECT_EQ(namesIn(dir), std::vector<std::string>{"m.emf"});

    drawMetafile(file, 20000);
    ASSERT_TRUE(readWholeFile(file, after, exists));
    EXPECT_GT(after.size(), before.size());
    EXPECT_EQ(namesIn(dir), std::vector<std::string>{"m.emf"});
}
