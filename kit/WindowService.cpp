/*
 * Keeps two process-wide registries: functions that open windows by key, and questions to put to
 * windows before the program quits. Code can thus open a window knowing its key alone. Neither
 * registry has a lock, so calls must not overlap between threads.
 */
#include "kit/WindowService.h"

#include <QObject>
#include <QPointer>

#include <map>
#include <utility>
#include <vector>

namespace lexor::kit {

namespace {

std::map<QString, WindowOpener>& openers()
{
    static std::map<QString, WindowOpener> all;
    return all;
}

struct QuitQuestion {
    QPointer<QObject> window;
    std::function<bool()> mayQuit;
};

std::vector<QuitQuestion>& questions()
{
    static std::vector<QuitQuestion> all;
    return all;
}

}  // namespace

// Registering a key again replaces its earlier opener.
void RegisterWindowOpener(const QString& key, WindowOpener opener) { openers()[key] = std::move(opener); }

void UnregisterWindowOpener(const QString& key) { openers().erase(key); }

bool CanOpenWindow(const QString& key)
{
    const auto it = openers().find(key);
    // An opener without canOpen counts as ready; one without open does not.
    return it != openers().end() && it->second.open && (!it->second.canOpen || it->second.canOpen());
}

bool OpenWindow(const QString& key)
{
    if (!CanOpenWindow(key))
        return false;
    // A copy: the opener may register again while its window runs.
    const std::function<void()> open = openers()[key].open;
    open();
    return true;
}

void AskBeforeQuitting(QObject* window, std::function<bool()> mayQuit)
{
    // Entries of destroyed windows are dropped here too, so the list does not grow with them.
    std::erase_if(questions(), [](const QuitQuestion& q) { return !q.window; });
    questions().push_back({window, std::move(mayQuit)});
}

bool MayQuit()
{
    std::erase_if(questions(), [](const QuitQuestion& q) { return !q.window; });
    // A copy: a question may close its window, and another may register.
    const std::vector<QuitQuestion> asked = questions();
    for (const QuitQuestion& q : asked) {
        // The window is checked again because an earlier question may have destroyed it; the first
        // refusal ends the asking.
        if (q.window && !q.mayQuit())
            return false;
    }
    return true;
}

}  // namespace lexor::kit
