// libFuzzer entry for the EMF checks of fuzzChecks.h.
#include "fuzzChecks.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!fuzzcheck::checkEmf(data, size))
        std::abort();
    return 0;
}
