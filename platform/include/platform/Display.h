// Whether there is a graphical session to show windows in. Qt's
// QGuiApplication aborts with its own words when its platform cannot
// connect; the program asks first and says so in one line of its own.
// Windows always has its desktop.
#pragma once

namespace lexor::platform {

#if defined(_WIN32)
inline bool graphicalSessionFound() { return true; }
#else
// Tries the displays that Qt would try, as QT_QPA_PLATFORM or else the
// session's variables name them: X11 (DISPLAY) and, in a Wayland session,
// Wayland. A platform other than these two (offscreen, vnc) is not judged.
// Needs no QCoreApplication.
bool graphicalSessionFound();
#endif

}  // namespace lexor::platform
