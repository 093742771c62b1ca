// What one window asks of the others without including them: open a window
// by its key, and ask the open windows before the program ends.
#pragma once

#include <QString>

#include <functional>

class QObject;

namespace lexor::kit {

// The keys the tray registers its windows under.
inline const QString kAboutWindow = QStringLiteral("about");
inline const QString kEditorWindow = QStringLiteral("editor");
inline const QString kOptionsWindow = QStringLiteral("options");

struct WindowOpener {
    // False while the window cannot be opened (one is open already).
    std::function<bool()> canOpen;
    std::function<void()> open;
};

// A later registration under the same key replaces the earlier one.
void RegisterWindowOpener(const QString& key, WindowOpener opener);
void UnregisterWindowOpener(const QString& key);
// False when nothing is registered under the key or it cannot open now.
bool CanOpenWindow(const QString& key);
// Opens the window if it can; returns once the opener returns.
bool OpenWindow(const QString& key);

// A window that can hold unsaved data asks its question while it lives:
// `mayQuit` returns false to keep the program running. Dropped when `window`
// is destroyed.
void AskBeforeQuitting(QObject* window, std::function<bool()> mayQuit);
// Asks every living window in the order they registered; false as soon as
// one says no.
bool MayQuit();

}  // namespace lexor::kit
