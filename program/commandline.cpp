/*
 * Sorts the start arguments into one action plus an optional value. parseCommandLine walks them
 * from left to right and returns at the first program option or wrong argument, so what follows is
 * not looked at. Qt's options are checked against the two name tables and skipped, and a walk that
 * reaches the end yields Run with an empty value.
 */
#include "program/commandline.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace lexor::program {

namespace {

// The options QGuiApplication and QApplication take, with one dash or two.
constexpr std::array<std::string_view, 16> kQtWithValue = {
    "platform",   "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry", "geometry", "qwindowicon",
    "icon",       "qwindowtitle",       "title",         "session", "display",         "name",     "style",
    "stylesheet", "qmljsdebugger"};
constexpr std::array<std::string_view, 6> kQtFlags = {"reverse", "nograb",      "dograb",
                                                      "sync",    "widgetcount", "testability"};

template <std::size_t N>
bool among(const std::array<std::string_view, N>& names, std::string_view name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& args)
{
    using Action = CommandLine::Action;
    // The index is also moved inside the body, where a Qt option takes the next argument as its
    // value.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h")
            return {Action::Help, {}};
        if (a == "--version")
            return {Action::Version, {}};
        if (a == "--autostart") {
            if (i + 1 == args.size())
                return {Action::Wrong, a};
            // The choice is passed on unchecked; handleArguments in main compares it with "on" and
            // "off".
            return {Action::Autostart, args[i + 1]};
        }
        std::string_view name(a);
        if (name.size() < 2 || name[0] != '-')
            return {Action::Wrong, a};
        name.remove_prefix(name.substr(0, 2) == "--" ? 2 : 1);
        const std::size_t eq = name.find('=');
        const bool inlineValue = eq != std::string_view::npos;
        // Without '=', eq is npos and substr gives the whole name.
        if (among(kQtWithValue, name.substr(0, eq))) {
            // "-style fusion" steps over both arguments, while "-style=fusion" has its value
            // inside and steps over one. The skipped value is not examined, so "-title --help"
            // does not ask for help.
            if (!inlineValue && ++i == args.size())
                return {Action::Wrong, a};
            continue;
        }
        // A flag takes no value: "-sync" passes, "-sync=1" is wrong.
        if (inlineValue || !among(kQtFlags, name))
            return {Action::Wrong, a};
    }
    return {};
}

}  // namespace lexor::program
