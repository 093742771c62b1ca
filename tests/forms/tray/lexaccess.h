// What the word window keeps to itself, for its tests: the items and timer of
// the learning aids, the cycle's state and the window command. All of it on
// the program-wide word window `Lex`.
#pragma once

#include <functional>

#include "tray/MainUnit.h"

struct TLexTestAccess {
    static QAction* pauseMenu() { return Lex->PauseMenu; }
    static QAction* zeroMenuPause() { return Lex->ZeroMenuPause; }
    static QAction* progressMenu() { return Lex->ProgressMenu; }
    static QTimer* revealTimer() { return Lex->RevealTimer; }
    static void revealTimerTimer() { Lex->RevealTimerTimer(); }
    static bool paused() { return Lex->Paused(); }
    static int openWindows() { return Lex->OpenWindows(); }
    // Learning that adapts runs: clicks answer.
    static bool learning() { return Lex->Learn.on(); }
    static void windowCommand(QAction* item, const std::function<QWidget*()>& create,
                              const std::function<void()>& destroy, const std::function<void()>& after = {})
    {
        Lex->WindowCommand(item, create, destroy, after);
    }
};
