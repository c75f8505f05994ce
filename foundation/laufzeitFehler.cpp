#include "foundation/laufzeitFehler.h"

#include <cstdlib>
#include <exception>
#include <utility>

namespace {

std::function<void()>& sicherung()
{
    static std::function<void()> f;
    return f;
}

[[noreturn]] void laufzeitFehler()
{
    static bool schonGesichert = false;
    if (!schonGesichert) {
        schonGesichert = true; // a failure inside the save must not save again
        try {
            if (sicherung())
                sicherung()();
        } catch (...) {
            // Nothing more can be done: the process ends below either way.
        }
    }
    std::_Exit(EXIT_FAILURE);
}

} // namespace

void installLaufzeitFehlerHandler(std::function<void()> sichern)
{
    sicherung() = std::move(sichern);
    std::set_terminate(laufzeitFehler);
}
