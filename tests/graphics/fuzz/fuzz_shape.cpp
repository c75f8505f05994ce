// libFuzzer entry for the shape-file checks of shapeFuzzCheck.h.
#include "shapeFuzzCheck.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!fuzzcheck::checkShape(data, size))
        std::abort();
    return 0;
}
