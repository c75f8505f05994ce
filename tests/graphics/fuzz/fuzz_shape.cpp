// libFuzzer entry for the shape-file checks of shapeFuzzCheck.h. The painting draws on a memory
// canvas, which wants a (headless) GUI application.
#include "shapeFuzzCheck.h"

#include <QGuiApplication>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!fuzzcheck::checkShape(data, size))
        std::abort();
    return 0;
}
