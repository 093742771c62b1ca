#include "app/Platform.h"

#include <QGuiApplication>
#include <QWidget>

#if defined(LEXOR_HAVE_XCB)
#include <xcb/xcb.h>
#include <cstring>
#endif

namespace lexor::ui {

#if defined(LEXOR_HAVE_XCB)
namespace {

xcb_atom_t internAtom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_ATOM_NONE;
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

}  // namespace
#endif

void SetTaskbarButton(QWidget* window, bool shown)
{
#if defined(LEXOR_HAVE_XCB)
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (!shown)
            skipTaskbar(window);
        return;
    }
#endif
    // Elsewhere a tool window is the closest the toolkit offers.
    window->setWindowFlag(Qt::Tool, !shown);
}

}  // namespace lexor::ui
