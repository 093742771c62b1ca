// The word window: shows one dictionary line at a time on top of everything,
// and owns the tray icon with the program's menu.
//
// The menu's items keep their long-standing names and order. `TestMenu`
// ("Проверка") and `StatisticMenu` ("Статистика") are hidden, with
// `ZeroMenu1`, the separator below them: they stand for a word test and
// statistics that the program does not have, so no command is behind
// them; they are kept for the menu's look and order. `ZeroMenu2` and
// `ZeroMenu` are the visible separators, `ZeroMenuPause` the one under
// "Пауза". `DicMenu`, `OptionsMenu` and `AboutMenu` open their windows
// through WindowCommand; `HelpMenu` and `MenuExit` act at once.
#pragma once

#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <string_view>

#include "cycle/cyclestate.h"
#include "dict/dictcodec.h"
#include "kit/Quit.h"
#include "tray/Learning.h"

class QAction;
class QLabel;
class QMenu;
class QSystemTrayIcon;
class QTimer;

namespace lexor::settings {
struct Extras;
}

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
    // The cycle's timers, with RevealTimer; which one runs, and for how
    // long, is the cycle's decision (Cycle): at most one runs at a time.
    QTimer* MainTimer = nullptr;
    QTimer* HideTimer = nullptr;
    QSystemTrayIcon* TrayIcon = nullptr;

    void FormCreate();
    void FormDestroy();
    void MainTimerTimer();
    void HideTimerTimer();
    void CoordOutText(quint8 code);
    void LoadINIOptions();
    // False when the load was superseded by a newer one or the program
    // began to end meanwhile: the word list is then left empty.
    bool LoadWordFromDic(const QString& FileName);
    void HelpMenuClick();
    void MenuExitClick();
    void DicMenuClick();
    void OptionsMenuClick();
    void AboutMenuClick();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    // The word window's tests reach what is not its face through this one
    // door.
    friend struct TLexTestAccess;

    // The constructor's steps, in this order: the tray menu, the word's
    // label, the cycle's timers, and the tray icon with that menu.
    void MakeMenu();
    void MakeLabel();
    void MakeTimers();
    void MakeTrayIcon();

    // "Пауза" and its separator above "Выход": made only once PauseItem=1.
    QAction* PauseMenu = nullptr;
    QAction* ZeroMenuPause = nullptr;
    // "Успехи", below "Мой словарь": made only once Adapt=1, shown while
    // Adapt=1 and the window's module is there.
    QAction* ProgressMenu = nullptr;
    // Shows the whole entry after the word alone (RevealAfter).
    QTimer* RevealTimer = nullptr;

    // The windows other windows open by key (kit/WindowService.h).
    void RegisterWindows();
    // About, opened by another window's About item.
    void AboutOverWindow();
    void PauseMenuClick();
    void RevealTimerTimer();
    void ProgressMenuClick();

    // The learning aids of [Extras] as LoadINIOptions read them: speech,
    // the "Пауза" item, and with the times read beside them the cycle's
    // options and its pause.
    void ApplyExtras(const lexor::settings::Extras& extras, int intervalMs, int delayMs);
    // The text a display starts with: the whole entry, or with RevealAfter
    // the word alone (the whole entry is kept for the reveal).
    QString FirstShownText(std::string_view entry);
    // The shown text of an entry, cut so that the window fits the widest
    // the platform allows, on the side the position code keeps.
    QString FitShown(std::string_view entry);
    void SetPaused(bool paused);
    void UpdateTrayTip();

    // The one way a tray command opens a secondary window: the cycle pauses
    // until the last such window has closed, and the item is disabled while
    // its own window is open. `create` makes the window (and sets its
    // program-wide reference), `destroy` deletes it and clears the reference.
    void WindowCommand(QAction* item, const std::function<QWidget*()>& create, const std::function<void()>& destroy,
                       const std::function<void()>& after = {});
    template <class W>
    void WindowCommand(W*& reference, QAction* item, const std::function<void()>& after = {})
    {
        WindowCommand(
            item,
            [&reference]() -> QWidget* {
                reference = new W();
                return reference;
            },
            [&reference] {
                delete reference;
                reference = nullptr;
            },
            after);
    }

    // A dictionary being read on a worker thread.
    struct PendingLoad {
        std::atomic<bool> cancelled{false};
        lexor::dict::WordList list;
    };
    std::shared_ptr<PendingLoad> DictionaryLoad;

    // Where the word cycle stands; its events come only through Feed.
    lexor::cycle::WordCycle Cycle;
    // Hands `event` to the cycle and runs the timer it names; the caller
    // does the step's action. Once the program ends, a closed window and
    // the pause end the cycle instead: nothing new is started.
    lexor::cycle::Step Feed(lexor::cycle::Event event);
    // "Пауза" is checked: no word comes and the position stays.
    bool Paused() const { return Cycle.now().paused; }
    // Windows opened through WindowCommand that are still open.
    int OpenWindows() const { return Cycle.now().windows; }

    // Position code the cycle places the word window by (1..9).
    int Position = 3;
    // The whole entry that the reveal shows.
    QString RevealText;

    // Speech ([Extras] Speak).
    QString SpeakLanguage;  // empty: silent
    bool SpeechNoticeShown = false;
    // The look a tick asks for with QuietWhenBusy: true when the user
    // cannot see a word now (idle for longer than the interval, or busy).
    bool QuietNow();
    // Speaks the word of the entry just shown; never waits for the engine.
    void SpeakShown(std::string_view entry);

    // Learning that adapts ([Extras] Adapt=1): a click answers the word on
    // screen, left "знаю" and right "не знаю", and due words come first.
    lexor::forms::Learning Learn;
    // Starts learning for the loaded dictionary (or stops it with Adapt
    // off), with the hint of the clicks while it runs; after every load of
    // the word list.
    void StartLearning(const lexor::settings::Extras& extras);
    // Answers the word on screen, then takes the word off.
    void AnswerShown(bool knew);
    // A display ends (its time is up, or it was answered): the word goes
    // and the position is stored.
    void EndDisplay();
};

// The program-wide word window and its cycle state.
extern TLex* Lex;
extern lexor::dict::WordList WordList;
extern int WordTotal;
extern int CurrentWord;
