// Morvaskel: entry point. The application object runs the start method: the shell window, then the
// tools window over its client area, then the event loop until the shell closes.
#include "app/programm.h"
#include "platform/gui/application.h"

int main(int argc, char** argv)
{
    App app(argc, argv);
    Programm programm; // the windows of the run: destroyed here, before the application object
    appStart(app, programm.schritte());
    return 0;
}
