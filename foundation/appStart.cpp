// Start-up and shutdown.
#include "foundation/appStart.h"

#include "foundation/getPfade.h"
#include "platform/gui/application.h"
#include "platform/gui/messageBox.h"
#include "platform/gui/window.h"
#include "platform/sys/files.h"
#include "pravix.h"

#include <clocale>
#include <cstdio>

StartSchritte StartSchritte::standard()
{
    StartSchritte s;
    s.getPfade = [] { return ::getPfade(); };
    s.setDllInit = [] {
        if (setdllinit() == 0)
            return 0;
        // While a run has the library's event loop on, long calls hand pending window messages on.
        pravix_seteventhook(GuiEventHook, nullptr);
        return 1;
    };
    s.getErrorCode = [] {
        const char* text = nullptr;
        geterrorcode(&text);
        return std::string(text != nullptr ? text : "");
    };
    s.setMultithreading0 = [] { setmultithreading(0); };
    s.setStaticUse1 = [] { setstaticuse(1); };
    s.setStringAllocate1 = [] { setstringallocate(1); };
    s.shellErzeugen = [](App&) {};
    s.toolsErzeugen = [] {};
    return s;
}

void setzeLaufzeitFormate() { std::setlocale(LC_NUMERIC, "C"); }

std::string datumText(const std::tm& t)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900);
    return buf;
}

std::string zeitText(const std::tm& t)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
    return buf;
}

void appStart(App& app, const StartSchritte& s)
{
    // A save that waits for another writer of its file keeps the windows alive meanwhile.
    SetWhileFileLockWaits(ProcessPendingMessages);

    // 1. Data folders and settings file; the folder step has shown its own box.
    if (!s.getPfade()) {
        ApplicationExec(EXECWHILEEVENT);
        app.Quit();
        return;
    }

    // 2. Run-time formats.
    setzeLaufzeitFormate();

    // 3. Geodetic library.
    if (!s.setDllInit()) {
        std::string text = s.getErrorCode();
        ErrorBox(nullptr, text).Show();
        app.Quit();
        return;
    }

    // 4. Library options.
    s.setMultithreading0();
    s.setStaticUse1();
    s.setStringAllocate1();

    // 5. and 6. The shell, then the tools window inside it.
    s.shellErzeugen(app);
    s.toolsErzeugen();

    // 7. The event loop, until the shell asks the application to quit.
    app.Exec();
}
