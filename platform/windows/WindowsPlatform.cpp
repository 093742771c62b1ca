#include "WindowsPlatform.h"

#include <windows.h>
#include <shellapi.h>

namespace lexor::platform::windows {

namespace {

class WindowsPlatform final : public Platform {
public:
    // The taskbar: the default tool window (WS_EX_TOOLWINDOW), which has no
    // button and no place in Alt+Tab.

    DesktopState queryDesktop() override
    {
        DesktopState state;
        // What the shell itself asks before it shows a notification: a
        // fullscreen program or game, presentation mode, quiet hours, a
        // locked screen or the screen saver.
        QUERY_USER_NOTIFICATION_STATE shell{};
        if (SUCCEEDED(::SHQueryUserNotificationState(&shell))) {
            switch (shell) {
            case QUNS_NOT_PRESENT:
                state.saverActive = true;
                state.fullscreen = false;
                break;
            case QUNS_BUSY:
            case QUNS_RUNNING_D3D_FULL_SCREEN:
            case QUNS_PRESENTATION_MODE:
            case QUNS_QUIET_TIME:
            case QUNS_APP:
                state.fullscreen = true;
                state.saverActive = false;
                break;
            case QUNS_ACCEPTS_NOTIFICATIONS:
                state.fullscreen = false;
                state.saverActive = false;
                break;
            }
        }
        LASTINPUTINFO input{};
        input.cbSize = sizeof input;
        if (::GetLastInputInfo(&input))
            state.idleMs = static_cast<std::uint32_t>(::GetTickCount() - input.dwTime);
        return state;
    }
};

}  // namespace

std::unique_ptr<Platform> create() { return std::make_unique<WindowsPlatform>(); }

}  // namespace lexor::platform::windows
