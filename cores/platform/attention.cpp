/*
 * Joins three optional desktop readings with a short-circuiting or; idle time equal to the limit
 * is not busy.
 */
#include "platformcore/attention.h"

namespace lexor::platform {

bool userBusy(const DesktopState& state, std::int64_t idleLimitMs)
{
    return state.fullscreen.value_or(false) || state.saverActive.value_or(false)
           || (state.idleMs && static_cast<std::int64_t>(*state.idleMs) > idleLimitMs);
}

}  // namespace lexor::platform
