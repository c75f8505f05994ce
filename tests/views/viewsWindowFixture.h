// The tools window with the views' window makers and the output dialog registered, as the program
// has them after its start: the fixture of the tests that run the program's windows end to end.
#pragma once

#include "shell/winShell.h"
#include "tests/tools/toolsWindowFixture.h"
#include "views/dlgFenOut.h"
#include "views/fensterFabrik.h"

class ViewsWindowTest : public ToolsWindowTest {
protected:
    void SetUp() override
    {
        ToolsWindowTest::SetUp();
        fensterFabrikenAnmelden();
        DlgFenOut::anmelden();
        DlgFenOut::setWarten([](int) {}); // no real pause between printed pages
    }
    void TearDown() override
    {
        DlgFenOut::setWarten(nullptr);
        WinShell::setAusgabeDialog(nullptr);
        ToolsWindowTest::TearDown();
    }
};
