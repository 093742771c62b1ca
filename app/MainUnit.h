// The word window: shows one dictionary line at a time on top of everything,
// and owns the tray icon with the program's menu.
#pragma once

#include <QWidget>
#include <functional>

#include "dict/core/dictcodec.h"
#include "ui/Quit.h"

class QAction;
class QLabel;
class QMenu;
class QSystemTrayIcon;
class QTimer;

class TLex : public QWidget {
    Q_OBJECT
public:
    TLex();
    ~TLex() override;

    QMenu* MainMenu = nullptr;
    QAction* DicMenu = nullptr;
    QAction* HelpMenu = nullptr;
    QAction* AboutMenu = nullptr;
    QAction* ZeroMenu2 = nullptr;
    QAction* StatisticMenu = nullptr;
    QAction* TestMenu = nullptr;
    QAction* ZeroMenu1 = nullptr;
    QAction* ZeroMenu = nullptr;
    QAction* OptionsMenu = nullptr;
    QAction* MenuExit = nullptr;
    QLabel* TextLabel = nullptr;
    QTimer* MainTimer = nullptr;
    QTimer* HideTimer = nullptr;
    QSystemTrayIcon* TrayIcon = nullptr;

    void FormCreate();
    void FormDestroy();
    void MainTimerTimer();
    void HideTimerTimer();
    void CoordOutText(quint8 code);
    void LoadINIOptions();
    void LoadWordFromDic(const QString& FileName);
    void HelpMenuClick();
    void MenuExitClick();
    void DicMenuClick();
    void OptionsMenuClick();
    void AboutMenuClick();

    // The one way a tray command opens a secondary window: the cycle pauses
    // until the last such window has closed, and the item is disabled while
    // its own window is open. `create` makes the window (and sets its
    // program-wide reference), `destroy` deletes it and clears the reference.
    void WindowCommand(QAction* item, const std::function<QWidget*()>& create,
                       const std::function<void()>& destroy,
                       const std::function<void()>& after = {});
    template <class W>
    void WindowCommand(W*& reference, QAction* item, const std::function<void()>& after = {})
    {
        WindowCommand(
            item, [&reference]() -> QWidget* { reference = new W(); return reference; },
            [&reference] { delete reference; reference = nullptr; }, after);
    }

    // Position code the cycle places the word window by (1..9).
    int Position = 3;
    // Number of windows opened through WindowCommand that are still open.
    int OpenWindows = 0;
};

// The program-wide word window and its cycle state.
extern TLex* Lex;
extern lexor::dict::WordList WordList;
extern int WordTotal;
extern int CurrentWord;

