// The word window: shows one dictionary line at a time on top of everything,
// and owns the tray icon with the program's menu.
#pragma once

#include <QWidget>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <string_view>

#include "dict/core/dictcodec.h"
#include "ui/Quit.h"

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
    // "Пауза" and its separator above "Выход": made only once PauseItem=1.
    QAction* PauseMenu = nullptr;
    QAction* ZeroMenuPause = nullptr;
    QLabel* TextLabel = nullptr;
    QTimer* MainTimer = nullptr;
    QTimer* HideTimer = nullptr;
    // Shows the whole entry after the word alone (RevealAfter).
    QTimer* RevealTimer = nullptr;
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
    void PauseMenuClick();
    void RevealTimerTimer();

    // The learning aids of [Extras] as LoadINIOptions read them, with the
    // cycle's interval it has just set.
    void ApplyExtras(const lexor::settings::Extras& extras, int intervalMs);
    // The text a display starts with: the whole entry, or with RevealAfter
    // the word alone (the whole entry is kept for the reveal).
    QString FirstShownText(std::string_view entry);
    // The shown text of an entry, cut so that the window fits the widest
    // the platform allows, on the side the position code keeps.
    QString FitShown(std::string_view entry);
    // Starts the time a shown word stays: until the reveal, or the Delay.
    void StartShownTime();
    void SetPaused(bool paused);
    void UpdateTrayTip();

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

    // A dictionary being read on a worker thread.
    struct PendingLoad {
        std::atomic<bool> cancelled{false};
        std::atomic<bool> done{false};
        lexor::dict::WordList list;
        lexor::dict::WordListLoad result;
        std::exception_ptr error;
    };
    std::shared_ptr<PendingLoad> DictionaryLoad;

    // Position code the cycle places the word window by (1..9).
    int Position = 3;
    // Number of windows opened through WindowCommand that are still open.
    int OpenWindows = 0;
    // "Пауза" is checked: no word comes and the position stays.
    bool Paused = false;
    // RevealAfter in milliseconds; 0: each word is shown whole at once.
    int RevealMs = 0;
    // The whole entry that the reveal shows.
    QString RevealText;

    // Quiet when busy and speech ([Extras] QuietWhenBusy, Speak).
    // A tick skipped because the user cannot see the word comes again after
    // this long, with the word it would have shown.
    static constexpr int kQuietRetryMs = 60000;
    bool QuietWhenBusy = false;
    QString SpeakLanguage;  // empty: silent
    int WordIntervalMs = 5000;
    bool QuietRetrying = false;
    bool SpeechNoticeShown = false;
    // True when the tick is to be skipped: the cycle is then started again
    // for a retry after kQuietRetryMs.
    bool QuietNow();
    // Back to the cycle's own interval after a retry.
    void EndQuietRetry();
    // Speaks the word of the entry just shown; never waits for the engine.
    void SpeakShown(std::string_view entry);
};

// The program-wide word window and its cycle state.
extern TLex* Lex;
extern lexor::dict::WordList WordList;
extern int WordTotal;
extern int CurrentWord;

