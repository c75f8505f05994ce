// The kit's random source: a seeded generator that tests can replace.
#include "graphics/kitRandom.h"

#include <ctime>
#include <random>

namespace {
struct RandomState {
    std::mt19937_64 engine{0};
    std::function<double()> injected;
    bool seeded = false;
};

RandomState& state()
{
    static RandomState s;
    return s;
}
} // namespace

void KitRandom::seedFromClock()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const unsigned seconds = static_cast<unsigned>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
    state().engine.seed(seconds);
    state().seeded = true;
}

double KitRandom::next()
{
    RandomState& s = state();
    if (s.injected) {
        const double v = s.injected();
        // An injected value outside [0, 1) counts as 0, so callers can rely on the range.
        return v >= 0.0 && v < 1.0 ? v : 0.0;
    }
    if (!s.seeded)
        seedFromClock();
    // The top 53 bits as a fraction: exact, and never 1.
    return static_cast<double>(s.engine() >> 11) * 0x1.0p-53;
}

void KitRandom::setSource(std::function<double()> source) { state().injected = std::move(source); }
