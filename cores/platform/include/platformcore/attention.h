// Whether the user can see a word now, from what the desktop tells.
#pragma once

#include <cstdint>
#include <optional>

namespace lexor::platform {

// What the desktop says at one moment; a part it gives no answer on (no X11,
// no screen-saver extension, no window manager hints) stays empty.
struct DesktopState {
    std::optional<bool> fullscreen;       // the active window covers the screen
    std::optional<bool> saverActive;      // the screen saver or locker is on
    std::optional<std::uint32_t> idleMs;  // since the last keyboard or mouse input
};

// Busy or away: a fullscreen window is active, the screen saver is on, or
// there has been no input for longer than `idleLimitMs`. What is not known
// does not count, so a desktop that answers nothing gets its words as usual.
bool userBusy(const DesktopState& state, std::int64_t idleLimitMs);

}  // namespace lexor::platform
