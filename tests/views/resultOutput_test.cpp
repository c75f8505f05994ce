// Result texts put out: text files, output folder.
#include "foundation/programState.h"
#include "tests/foundation/tempDir.h"
#include "views/resultOutput.h"

#include <gtest/gtest.h>

TEST(ResultOutput, TextFileBytesAndFailure)
{
    resetProgramState();
    TempDir dir;
    std::string err;
    ASSERT_TRUE(speichereErgebnisText(dir / "mvk_Analyse.txt", {"Line 1", "", "Länge"}, err));
    EXPECT_EQ(readFile(dir / "mvk_Analyse.txt"), "Line 1\r\n\r\nLänge\r\n");
    EXPECT_FALSE(speichereErgebnisText(dir / "missing/x.txt", {"a"}, err));
    EXPECT_FALSE(err.empty());
    EXPECT_EQ(ausgabeOrdner(""), "");
    EXPECT_EQ(state.gcPfadAusgabe, "");
    EXPECT_EQ(ausgabeOrdner("/Out/Maps"), "/Out/Maps/");
    EXPECT_EQ(state.gcPfadAusgabe, "/Out/Maps/");
    EXPECT_EQ(ausgabeOrdner("/Out/"), "/Out/");
    resetProgramState();
}
