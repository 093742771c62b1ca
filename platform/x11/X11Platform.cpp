#include "X11Platform.h"

#include <QGuiApplication>
#include <QLibrary>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>
// Configuring fails without the header unless these looks are switched off.
#if defined(LEXOR_HAVE_XCB_SCREENSAVER_HEADER)
#include <xcb/screensaver.h>
#endif

namespace lexor::platform::x11 {

namespace {

xcb_atom_t internAtom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// Qt never asks X11 window managers to leave a window out of the taskbar, so
// the state goes on the window before it is mapped; Qt keeps states it finds.
void skipTaskbar(QWidget* window)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return;
    xcb_connection_t* c = x11->connection();
    const auto win = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t state = internAtom(c, "_NET_WM_STATE");
    const xcb_atom_t atoms[2] = {internAtom(c, "_NET_WM_STATE_SKIP_TASKBAR"),
                                 internAtom(c, "_NET_WM_STATE_SKIP_PAGER")};
    xcb_change_property(c, XCB_PROP_MODE_APPEND, win, state, XCB_ATOM_ATOM, 32, 2, atoms);
    xcb_flush(c);
}

// The active window's _NET_WM_STATE holds _NET_WM_STATE_FULLSCREEN. Without
// a window manager that keeps _NET_ACTIVE_WINDOW no window counts as active.
std::optional<bool> activeWindowFullscreen(xcb_connection_t* c, xcb_window_t root)
{
    const xcb_atom_t activeAtom = internAtom(c, "_NET_ACTIVE_WINDOW");
    const xcb_atom_t stateAtom = internAtom(c, "_NET_WM_STATE");
    const xcb_atom_t fullscreenAtom = internAtom(c, "_NET_WM_STATE_FULLSCREEN");
    if (activeAtom == XCB_ATOM_NONE || stateAtom == XCB_ATOM_NONE || fullscreenAtom == XCB_ATOM_NONE)
        return std::nullopt;
    xcb_get_property_reply_t* active = xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, activeAtom, XCB_ATOM_WINDOW, 0, 1), nullptr);
    if (!active)
        return std::nullopt;
    xcb_window_t window = XCB_WINDOW_NONE;
    if (active->type == XCB_ATOM_WINDOW && active->format == 32 && xcb_get_property_value_length(active) >= 4)
        window = *static_cast<xcb_window_t*>(xcb_get_property_value(active));
    std::free(active);
    if (window == XCB_WINDOW_NONE)
        return false;  // nothing active, nothing covering the screen
    // Far more states than any window has; the rest would not matter.
    xcb_get_property_reply_t* states = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, stateAtom, XCB_ATOM_ATOM, 0, 64), nullptr);
    if (!states)
        return false;  // the window went away meanwhile
    bool fullscreen = false;
    if (states->type == XCB_ATOM_ATOM && states->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(states));
        const int n = xcb_get_property_value_length(states) / 4;
        for (int i = 0; i < n && !fullscreen; ++i)
            fullscreen = atoms[i] == fullscreenAtom;
    }
    std::free(states);
    return fullscreen;
}

#if defined(LEXOR_HAVE_XCB_SCREENSAVER_HEADER)
// The MIT-SCREEN-SAVER extension's client library, resolved at run time so
// that it is loaded only by those who ask. Null members: not available.
struct ScreenSaverLibrary {
    xcb_extension_t* id = nullptr;
    decltype(&xcb_screensaver_query_info) queryInfo = nullptr;
    decltype(&xcb_screensaver_query_info_reply) queryInfoReply = nullptr;

    static const ScreenSaverLibrary& get()
    {
        static const ScreenSaverLibrary lib = [] {
            ScreenSaverLibrary l;
            QLibrary so(QStringLiteral("xcb-screensaver"), 0);
            if (!so.load())
                return l;
            // The library stays loaded: QLibrary unloads only when asked to.
            l.id = reinterpret_cast<xcb_extension_t*>(so.resolve("xcb_screensaver_id"));
            l.queryInfo = reinterpret_cast<decltype(l.queryInfo)>(so.resolve("xcb_screensaver_query_info"));
            l.queryInfoReply = reinterpret_cast<decltype(l.queryInfoReply)>(
                so.resolve("xcb_screensaver_query_info_reply"));
            if (!l.id || !l.queryInfo || !l.queryInfoReply)
                l = {};
            return l;
        }();
        return lib;
    }
};

void askScreenSaver(xcb_connection_t* c, xcb_window_t root, DesktopState& state)
{
    const ScreenSaverLibrary& lib = ScreenSaverLibrary::get();
    if (!lib.id)
        return;
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, lib.id);
    if (!ext || !ext->present)
        return;
    xcb_screensaver_query_info_reply_t* info = lib.queryInfoReply(c, lib.queryInfo(c, root), nullptr);
    if (!info)
        return;
    state.saverActive = info->state == XCB_SCREENSAVER_STATE_ON;
    state.idleMs = info->ms_since_user_input;
    std::free(info);
}
#else
void askScreenSaver(xcb_connection_t*, xcb_window_t, DesktopState&) {}
#endif

// The desktop through the X server Qt is connected to.
class X11Platform final : public Platform {
public:
    explicit X11Platform(xcb_connection_t* connection) : c_(connection) {}

    void setTaskbarButton(QWidget* window, bool shown) override
    {
        if (!shown)
            skipTaskbar(window);
    }

    DesktopState queryDesktop() override
    {
        DesktopState state;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        if (!screen)
            return state;
        state.fullscreen = activeWindowFullscreen(c_, screen->root);
        askScreenSaver(c_, screen->root, state);
        return state;
    }

private:
    xcb_connection_t* c_;
};

}  // namespace

std::unique_ptr<Platform> create()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return nullptr;
    return std::make_unique<X11Platform>(x11->connection());
}

bool displayReachable()
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool connected = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return connected;
}

}  // namespace lexor::platform::x11
