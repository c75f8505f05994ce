// The program's own start steps and its end, shared by main() and the leak-checked run of the
// program that the tests make.
#pragma once

#include "foundation/appStart.h"

// The standard start steps with the program's shell and tools window.
StartSchritte programmSchritte();
// After the event loop: destroys the tools window and the shell the start steps made.
void programmEnde();
