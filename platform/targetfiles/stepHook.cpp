/*
 * Holds one process-wide step hook in an atomic, so tests can set or clear it while writers reach
 * steps.
 */
#include "platform/targetfiles/stepHook.h"

#include <atomic>

namespace targetfiles {
namespace {

std::atomic<StepHook> g_hook{nullptr};

} // namespace

void setStepHook(StepHook hook) { g_hook.store(hook); }

void reachStep(Step step)
{
    // A relaxed load keeps a step without a hook to a single load.
    if (const StepHook hook = g_hook.load(std::memory_order_relaxed))
        hook(step);
}

} // namespace targetfiles
