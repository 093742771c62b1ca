// `lexor --autostart on|off`: whether the program starts when the user logs
// in. An installed copy and a portable folder's have entries of different
// names, and each replaces or removes only an entry that starts itself (or
// a program that is gone, as after a move of its folder).
#pragma once

namespace lexor::platform {

// Writes or removes this program's entry and says on standard output what
// it did, on standard error why it did not. Returns the exit status. Needs
// no QCoreApplication.
int setAutostart(bool on);

}  // namespace lexor::platform

// The lines of `lexor --help` about the entry and the settings' place.
#if defined(_WIN32)
#define LEXOR_AUTOSTART_USAGE                                                                                          \
    "  --autostart on   start Lexor when you log in to Windows (the value\n"                                           \
    "                   \"Lexor\" of HKCU\\...\\CurrentVersion\\Run, or\n"                                             \
    "                   \"Lexor (portable)\" for a portable folder)\n"                                                 \
    "  --autostart off  no longer start it (removes that value when it\n"                                              \
    "                   starts this program)\n"
#define LEXOR_SETTINGS_USAGE                                                                                           \
    "Settings: lexor.ini beside the program when its folder is writable and\n"                                         \
    "the program is not installed, otherwise in %APPDATA%\\Lexor\\.\n"
#else
#define LEXOR_AUTOSTART_USAGE                                                                                          \
    "  --autostart on   start Lexor with the desktop session\n"                                                        \
    "                   (writes ~/.config/autostart/lexor.desktop, or\n"                                               \
    "                   lexor-portable.desktop for a portable folder)\n"                                               \
    "  --autostart off  no longer start it with the session (removes that\n"                                           \
    "                   entry when it starts this program)\n"
#define LEXOR_SETTINGS_USAGE                                                                                           \
    "Settings: lexor.ini beside the program when its folder is writable,\n"                                            \
    "otherwise in $XDG_CONFIG_HOME/lexor/ (~/.config/lexor/).\n"
#endif
