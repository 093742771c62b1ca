#include "tray/MainUnit.h"

#include <QAction>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScopeGuard>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <algorithm>

#include "about/AboutUnit.h"
#include "cycle/wordcycle.h"
#include "editor/DictUnit.h"
#include "kit/ErrorReport.h"
#include "kit/Help.h"
#include "kit/Images.h"
#include "kit/OffThread.h"
#include "kit/Quit.h"
#include "kit/RunUntilClosed.h"
#include "kit/Seams.h"
#include "kit/Text.h"
#include "kit/WindowService.h"
#include "options/ColorConvert.h"
#include "options/OptionsUnit.h"
#include "platform/Platform.h"
#include "settings/colortext.h"
#include "settings/settingskeys.h"
#include "settings/settingsplace.h"
#include "version/version.h"

using lexor::kit::ConnectGuarded;
using lexor::kit::Guarded;
using lexor::kit::LexorQuitting;
using lexor::kit::QuitLexor;
using lexor::kit::ReportError;
using lexor::kit::ShowMessage;

TLex* Lex = nullptr;
lexor::dict::WordList WordList;
int WordTotal = 0;
int CurrentWord = 0;

namespace {
bool storeErrorShown = false;
// The open "Успехи" window.
QWidget* ProgressBox = nullptr;

// Stores one [Status] value in lexor.ini, keeping everything else in it.
// Nothing is written when the file cannot be read (it may be no settings
// file at all). Returns the error, or an empty text.
QString StoreStatus(const lexor::settings::Key& key, int value)
{
    namespace keys = lexor::settings;
    const QString path = lexor::kit::seams().settingsPath();
    keys::IniFile ini;
    std::string error;
    if (ini.load(path, &error)) {
        keys::writeNumber(ini, key, value);
        if (ini.save(path, &error))
            return {};
    }
    return QString::fromStdString(error);
}

// Stores the position, but never before a position was loaded: 0 is never
// one the cycle makes.
QString StoreWordCount()
{
    if (CurrentWord == 0)
        return {};
    return StoreStatus(lexor::settings::kWordCount, CurrentWord);
}

QAction* addItem(QMenu* menu, const QString& name, const QString& caption, const QString& icon)
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    if (!icon.isEmpty())
        a->setIcon(lexor::kit::ResourceIcon(icon));
    return a;
}

QAction* addSeparator(QMenu* menu, const QString& name)
{
    QAction* a = menu->addSeparator();
    a->setObjectName(name);
    return a;
}
}  // namespace

// Qt::ToolTip is the one window type that no X11 window manager gives a
// taskbar button or a place in Alt+Tab, and it stays on top without taking
// the focus; a word must never show up as a window of its own.
TLex::TLex()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("Lex"));
    setWindowTitle(QStringLiteral("Lex"));
    // A word must never take the keyboard from what the user is typing in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);

    MakeMenu();
    MakeLabel();
    MakeTimers();
    MakeTrayIcon();

    // Shown first: the start-up messages then belong to a program the user
    // can see.
    TrayIcon->show();
    // The menu answers while the dictionary loads, and its commands (the
    // editor's About item among them) find the word window.
    Lex = this;
    RegisterWindows();
    Guarded([this] { FormCreate(); });

    Feed(lexor::cycle::Event::Start);
}

void TLex::MakeMenu()
{
    MainMenu = new QMenu(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    TestMenu = addItem(MainMenu, QStringLiteral("TestMenu"), QStringLiteral("Проверка"), {});
    StatisticMenu = addItem(MainMenu, QStringLiteral("StatisticMenu"), QStringLiteral("Статистика"), {});
    ZeroMenu1 = addSeparator(MainMenu, QStringLiteral("ZeroMenu1"));
    DicMenu = addItem(MainMenu, QStringLiteral("DicMenu"), QStringLiteral("Мой словарь"),
                      QStringLiteral(":/icons/dictionary.png"));
    OptionsMenu = addItem(MainMenu, QStringLiteral("OptionsMenu"), QStringLiteral("Настройки"),
                          QStringLiteral(":/icons/options.png"));
    ZeroMenu2 = addSeparator(MainMenu, QStringLiteral("ZeroMenu2"));
    HelpMenu = addItem(MainMenu, QStringLiteral("HelpMenu"), QStringLiteral("Онлайн помощь"),
                       QStringLiteral(":/icons/help.png"));
    AboutMenu = addItem(MainMenu, QStringLiteral("AboutMenu"), QStringLiteral("О программе ..."),
                        QStringLiteral(":/icons/about.png"));
    ZeroMenu = addSeparator(MainMenu, QStringLiteral("ZeroMenu"));
    MenuExit = addItem(MainMenu, QStringLiteral("MenuExit"), QStringLiteral("Выход"),
                       QStringLiteral(":/icons/exit.png"));
    TestMenu->setVisible(false);
    StatisticMenu->setVisible(false);
    ZeroMenu1->setVisible(false);
    ConnectGuarded(DicMenu, &QAction::triggered, this, &TLex::DicMenuClick);
    ConnectGuarded(OptionsMenu, &QAction::triggered, this, &TLex::OptionsMenuClick);
    ConnectGuarded(HelpMenu, &QAction::triggered, this, &TLex::HelpMenuClick);
    ConnectGuarded(AboutMenu, &QAction::triggered, this, &TLex::AboutMenuClick);
    ConnectGuarded(MenuExit, &QAction::triggered, this, &TLex::MenuExitClick);
}

void TLex::MakeLabel()
{
    TextLabel = new QLabel(this);
    TextLabel->setObjectName(QStringLiteral("TextLabel"));
    // Dictionary lines are shown literally, never as rich text.
    TextLabel->setTextFormat(Qt::PlainText);
    TextLabel->setWordWrap(false);
    TextLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    TextLabel->setAutoFillBackground(true);
    TextLabel->setMargin(0);
    TextLabel->move(0, 0);
    QFont font = TextLabel->font();
    font.setFixedPitch(true);
    font.setStyleStrategy(QFont::PreferAntialias);
    font.setPixelSize(21);
    TextLabel->setFont(font);
    // The layout's own colours, white on the default background: a colour
    // setting that cannot be read leaves a readable word.
    QPalette pal = TextLabel->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    const auto background = lexor::settings::colorFromText(lexor::settings::kBgColor.text);
    pal.setColor(QPalette::Window, lexor::forms::ToQColor(background.value_or(0), pal));
    TextLabel->setPalette(pal);
}

void TLex::MakeTimers()
{
    MainTimer = new QTimer(this);
    MainTimer->setObjectName(QStringLiteral("MainTimer"));
    MainTimer->setInterval(5000);
    ConnectGuarded(MainTimer, &QTimer::timeout, this, &TLex::MainTimerTimer);
    HideTimer = new QTimer(this);
    HideTimer->setObjectName(QStringLiteral("HideTimer"));
    HideTimer->setInterval(3000);
    ConnectGuarded(HideTimer, &QTimer::timeout, this, &TLex::HideTimerTimer);
    RevealTimer = new QTimer(this);
    RevealTimer->setObjectName(QStringLiteral("RevealTimer"));
    RevealTimer->setSingleShot(true);
    ConnectGuarded(RevealTimer, &QTimer::timeout, this, &TLex::RevealTimerTimer);
}

void TLex::MakeTrayIcon()
{
    TrayIcon = new QSystemTrayIcon(this);
    TrayIcon->setObjectName(QStringLiteral("TrayIcon"));
    TrayIcon->setIcon(lexor::kit::ResourceIcon(QStringLiteral(":/icons/lexor.png")));
    TrayIcon->setContextMenu(MainMenu);
    // Balloons go to this window's tray icon, for as long as it exists.
    lexor::kit::seams().balloon = [tray = QPointer<QSystemTrayIcon>(TrayIcon)](const QString& title,
                                                                               const QString& text) {
        if (tray)
            tray->showMessage(title, text, QSystemTrayIcon::Information, 3000);
    };
}

TLex::~TLex()
{
    for (const QString& key : {lexor::kit::kAboutWindow, lexor::kit::kEditorWindow, lexor::kit::kOptionsWindow})
        lexor::kit::UnregisterWindowOpener(key);
    Guarded([this] { FormDestroy(); });
    if (Lex == this)
        Lex = nullptr;
}

void TLex::FormCreate()
{
    UpdateTrayTip();
    storeErrorShown = false;
    LoadINIOptions();
}

void TLex::FormDestroy()
{
    if (const QString error = StoreWordCount(); !error.isEmpty())
        ReportError(error);
}

lexor::cycle::Step TLex::Feed(lexor::cycle::Event event)
{
    using lexor::cycle::Timer;
    const lexor::cycle::Step step = Cycle.handle(event);
    if (step.timer == Timer::Same)
        return step;
    QTimer* const run = step.timer == Timer::Main     ? MainTimer
                        : step.timer == Timer::Hide   ? HideTimer
                        : step.timer == Timer::Reveal ? RevealTimer
                                                      : nullptr;
    for (QTimer* t : {MainTimer, HideTimer, RevealTimer})
        if (t != run)
            t->stop();
    if (run)
        run->start(std::max(step.ms, 0));
    return step;
}

void TLex::MainTimerTimer()
{
    using lexor::cycle::Action;
    using lexor::cycle::Event;
    std::optional<int> entry = lexor::cycle::entryToShow(CurrentWord, WordTotal);
    // Learning: a due word first, else the next new one from the position;
    // only a new word moves the position on.
    bool moveOn = true;
    if (entry && Learn.on())
        if (const auto choice = Learn.choose(*entry)) {
            entry = choice->index;
            moveOn = choice->kind == lexor::learn::Chooser::Kind::New;
        }
    Cycle.setHasWords(entry.has_value());
    lexor::cycle::Step step = Feed(Event::Tick);
    if (step.action == Action::LookQuiet)
        step = Feed(QuietNow() ? Event::QuietBusy : Event::QuietFree);
    // Paused, busy or nothing to show: the cycle has chosen its timer.
    if (step.action != Action::ShowWord || !entry)
        return;
    Learn.shown(*entry);
    TextLabel->setText(FirstShownText(WordList.entry(*entry)));
    TextLabel->adjustSize();
    // Placed before it is mapped, so the word never flashes at the last
    // word's place first.
    CoordOutText(static_cast<quint8>(Position));
    show();
    SpeakShown(WordList.entry(*entry));
    if (moveOn)
        CurrentWord = *entry + 1;
}

void TLex::HideTimerTimer()
{
    if (Feed(lexor::cycle::Event::Hide).action == lexor::cycle::Action::HideWord)
        EndDisplay();
}

void TLex::EndDisplay()
{
    Learn.takenOff();
    hide();
    // Stored after every word, not only at the end: when the display or the
    // power goes, at most one word is shown again. A failure is reported
    // once; the end reports it again.
    if (const QString error = StoreWordCount(); !error.isEmpty() && !storeErrorShown) {
        storeErrorShown = true;
        ReportError(error);
    }
}

void TLex::CoordOutText(quint8 code)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect s = screen ? screen->geometry() : QRect(0, 0, 0, 0);
    // The text is fitted to the widest window the platform allows; this
    // holds should a font measure differently once laid out.
    const QSize label(std::min(TextLabel->width(), lexor::cycle::kMaxWindowWidth), TextLabel->height());
    QPoint at = pos();
    if (const auto p = lexor::cycle::place(code, s.width(), s.height(), label.width(), label.height()))
        at = QPoint(s.x() + p->x, s.y() + p->y);
    // One change of place and size: a shown window that grows at the reveal
    // never flashes at its old corner.
    setGeometry(QRect(at, label));
}

void TLex::LoadINIOptions()
{
    namespace keys = lexor::settings;
    keys::IniFile ini;
    std::string error;
    bool missing = false;
    const bool loaded = ini.load(lexor::kit::seams().settingsPath(), &error, &missing);
    // Only a file that is not there: a link loop or a file that cannot be
    // reached is reported once, with its reason, below.
    if (missing)
        ShowMessage(QStringLiteral("Файл настроек не найден.\r"
                                   "Зайдите в настройки программы и нажмите \"Сохранить\" для создания "
                                   "нового файла настроек.\r"
                                   "Либо переустановите программу."));
    if (!loaded)
        ReportError(QString::fromStdString(error));
    const keys::WordWindowSettings s = keys::readWordWindowSettings(ini);
    // Before the dictionary: should loading it fail in any way, the position
    // stored at the end is still the user's.
    CurrentWord = s.wordCount;

    // Superseded by a newer reload while the dictionary loaded, or ending:
    // these settings are no longer the ones to apply.
    if (!LoadWordFromDic(lexor::kit::DictionaryFile(s.dic)))
        return;

    QFont font = TextLabel->font();
    // QFont refuses a size below 1, and a stored size in the millions would
    // have the label draw glyphs far larger than any screen, with buffers to
    // match; any size a word can be read in lies within 1..1000.
    font.setPointSize(std::clamp(s.size, 1, 1000));
    QPalette pal = TextLabel->palette();
    if (s.color) {
        const QColor c = lexor::forms::ToQColor(*s.color, pal);
        if (c.isValid())
            pal.setColor(QPalette::WindowText, c);
    }
    if (s.bgColor) {
        const QColor c = lexor::forms::ToQColor(*s.bgColor, pal);
        if (c.isValid())
            pal.setColor(QPalette::Window, c);
    }
    font.setFamily(QString::fromStdString(s.font));
    if (s.style) {
        font.setItalic(*s.style & 1);
        font.setBold(*s.style & 2);
    }
    Position = s.position;
    TextLabel->setFont(font);
    TextLabel->setPalette(pal);
    // Before the first word the label has nothing to fit, and the word fits
    // it; measuring it empty would load the system's fonts at start.
    if (!TextLabel->text().isEmpty())
        TextLabel->adjustSize();
    ApplyExtras(keys::readExtras(ini), s.intervalMs, s.delayMs);
    for (const std::string& e : s.errors)
        ReportError(QString::fromStdString(e));
}

bool TLex::QuietNow()
{
    // Idle for the interval: away since before the last word. The look
    // comes from a coarse timer, which may fire up to 5% early, so 95% of
    // the interval counts as all of it.
    const int interval = Cycle.options().intervalMs;
    return lexor::kit::seams().userBusy(interval - interval / 20);
}

void TLex::SpeakShown(std::string_view entry)
{
    if (SpeakLanguage.isEmpty())
        return;
    const QString word = lexor::kit::FromUtf8(lexor::cycle::shownText(lexor::cycle::entryWord(entry))).trimmed();
    if (word.isEmpty())
        return;
    lexor::kit::seams().speak(SpeakLanguage, word, [self = QPointer<TLex>(this)](lexor::kit::SpeechResult r) {
        if (!self || r == lexor::kit::SpeechResult::Spoken || self->SpeechNoticeShown)
            return;
        // Once a run; the words go on without sound.
        self->SpeechNoticeShown = true;
        lexor::kit::seams().balloon(QStringLiteral(LEXOR_PROGRAM_TITLE),
                                    r == lexor::kit::SpeechResult::NoVoice
                                        ? QStringLiteral("Нет голоса для языка, заданного в настройке [Extras] Speak. "
                                                         "Слова показываются без звука.")
                                        : QStringLiteral("Синтезатор речи не найден. Слова показываются без звука."));
    });
}

bool TLex::LoadWordFromDic(const QString& FileName)
{
    namespace dict = lexor::dict;
    // The chooser reads the word list: it goes first.
    Learn.beforeLoad(FileName);
    WordTotal = 0;
    WordList.clear();
    // A big dictionary takes seconds: it is read on a worker thread while
    // the event loop runs, so the tray menu answers and a quit ends the wait
    // at once. A newer load (the options window saved meanwhile) supersedes
    // this one.
    if (DictionaryLoad)
        DictionaryLoad->cancelled = true;
    const auto load = std::make_shared<PendingLoad>();
    DictionaryLoad = load;
    // However this ends, the worker is told to stop and the load forgotten.
    const auto forget = qScopeGuard([this, load] {
        load->cancelled = true;
        if (DictionaryLoad == load)
            DictionaryLoad.reset();
    });
    dict::WordListLoad loaded;
    try {
        loaded = lexor::kit::RunOffThread(
            [load, path = FileName, read = lexor::kit::seams().readWordList] {
                return read(path, load->list, [&c = load->cancelled] { return c.load(); });
            },
            // The wait was ended from outside (the program ends): the reader
            // stops at its next piece, and nothing of it is used.
            {.interrupted = [load] { load->cancelled = true; }});
    } catch (...) {
        // A stopped load is dropped, however it ended.
        if (load->cancelled)
            return false;
        throw;
    }
    if (load->cancelled)
        return false;
    const dict::FileResult& r = loaded.file;
    if (r.status == dict::FileStatus::OpenFailed) {
        ShowMessage(QStringLiteral(LEXOR_PROGRAM_TITLE " - Ошибка открытия словаря \"")
                    + lexor::settings::nativePath(FileName) + QStringLiteral("\": ")
                    + QString::fromStdString(r.russianReason) + QStringLiteral("."));
        return true;
    }
    if (r.status != dict::FileStatus::Ok) {
        ReportError(QString::fromStdString(r.error));
        return true;
    }
    if (loaded.load == dict::LoadResult::BadHeader) {
        ShowMessage(QStringLiteral("Файл ") + lexor::settings::nativePath(FileName)
                    + QStringLiteral(" не является файлом словаря\r"
                                     "для программы " LEXOR_PROGRAM_TITLE " или поврежден!"));
        return true;
    }
    WordList = std::move(load->list);
    WordTotal = WordList.total();
    return true;
}

void TLex::HelpMenuClick()
{
    const QUrl site(lexor::kit::seams().siteBase());
    if (site.host() == QLatin1String(LEXOR_DEFAULT_SITE_HOST)) {
        // No site of its own: the help shipped with the program.
        const QString file = lexor::kit::FindHelpFile(lexor::kit::HelpFolders());
        if (file.isEmpty()) {
            ShowMessage(QStringLiteral(LEXOR_PROGRAM_TITLE " - Файл помощи ") + QLatin1String(lexor::kit::kHelpFileName)
                        + QStringLiteral(" не найден рядом с программой."));
            return;
        }
        lexor::kit::seams().openUrl(QUrl::fromLocalFile(file));
        return;
    }
    const QString address = lexor::kit::seams().siteBase() + QStringLiteral("/lexor")
                            + QString::number(lexor::version::kBuildNumber) + QStringLiteral("help.html");
    lexor::kit::seams().openUrl(QUrl(address));
}

void TLex::MenuExitClick()
{
    // Unsaved words in an open editor: Cancel keeps the program running.
    if (!lexor::kit::MayQuit())
        return;
    lexor::kit::QuitLexor();
}

void TLex::WindowCommand(QAction* item, const std::function<QWidget*()>& create, const std::function<void()>& destroy,
                         const std::function<void()>& after)
{
    if (Feed(lexor::cycle::Event::WindowOpened).action == lexor::cycle::Action::HideWord) {
        Learn.takenOff();
        hide();
    }
    item->setEnabled(false);
    // Whatever happens in the window or its after-step, the cycle and the
    // item come back.
    const auto restore = qScopeGuard([this, item] {
        Feed(LexorQuitting() ? lexor::cycle::Event::End : lexor::cycle::Event::WindowClosed);
        item->setEnabled(true);
    });

    Guarded([&] { lexor::kit::RunUntilClosed(create()); });
    Guarded(destroy);
    if (after && !lexor::kit::LexorQuitting())
        Guarded(after);
}

void TLex::DicMenuClick() { WindowCommand(Dict, DicMenu); }

void TLex::OptionsMenuClick()
{
    WindowCommand(Options, OptionsMenu, [this] { LoadINIOptions(); });
}

void TLex::AboutMenuClick() { WindowCommand(AboutBox, AboutMenu); }

void TLex::RegisterWindows()
{
    using lexor::kit::RegisterWindowOpener;
    RegisterWindowOpener(lexor::kit::kEditorWindow,
                         {[this] { return DicMenu->isEnabled(); }, [this] { DicMenuClick(); }});
    RegisterWindowOpener(lexor::kit::kOptionsWindow,
                         {[this] { return OptionsMenu->isEnabled(); }, [this] { OptionsMenuClick(); }});
    // The tray's About item is shared: while an About window is open it stays
    // disabled, and no second window may come from another window either.
    RegisterWindowOpener(lexor::kit::kAboutWindow,
                         {[this] { return !AboutBox && AboutMenu->isEnabled(); }, [this] { AboutOverWindow(); }});
}

void TLex::AboutOverWindow()
{
    // Opened from a window that has paused the cycle already: the cycle is
    // left alone, and the About window gets no taskbar button of its own.
    const QPointer<QAction> trayItem = AboutMenu;
    trayItem->setEnabled(false);
    // Whatever the window does, it goes and the tray's item comes back.
    const auto restore = qScopeGuard([&trayItem] {
        delete AboutBox;
        AboutBox = nullptr;
        if (trayItem)
            trayItem->setEnabled(true);
    });
    AboutBox = new TAboutBox();
    lexor::platform::current().setTaskbarButton(AboutBox, false);
    lexor::kit::RunUntilClosed(AboutBox);
}

void TLex::ApplyExtras(const lexor::settings::Extras& extras, int intervalMs, int delayMs)
{
    SpeakLanguage = QString::fromStdString(extras.speak).trimmed();

    if (extras.pauseItem && !PauseMenu) {
        // Made on first use: without the key the menu stays as it always was.
        PauseMenu = new QAction(QStringLiteral("Пауза"), MainMenu);
        PauseMenu->setObjectName(QStringLiteral("PauseMenu"));
        PauseMenu->setCheckable(true);
        MainMenu->insertAction(MenuExit, PauseMenu);
        ZeroMenuPause = new QAction(MainMenu);
        ZeroMenuPause->setObjectName(QStringLiteral("ZeroMenuPause"));
        ZeroMenuPause->setSeparator(true);
        MainMenu->insertAction(MenuExit, ZeroMenuPause);
        ConnectGuarded(PauseMenu, &QAction::triggered, this, &TLex::PauseMenuClick);
    }
    if (PauseMenu) {
        PauseMenu->setVisible(extras.pauseItem);
        ZeroMenuPause->setVisible(extras.pauseItem);
        // Shows the stored state; only a click stores a new one.
        PauseMenu->setChecked(extras.paused);
    }
    lexor::cycle::Options options;
    options.intervalMs = intervalMs;
    options.delayMs = delayMs;
    options.revealMs = std::max(extras.revealAfterMs, 0);
    options.quietWhenBusy = extras.quietWhenBusy;
    options.hasWords = lexor::cycle::entryToShow(CurrentWord, WordTotal).has_value();
    Cycle.setOptions(options);
    if (extras.adapt && !ProgressMenu) {
        // Made on first use, as "Пауза" is.
        ProgressMenu = new QAction(QStringLiteral("Успехи"), MainMenu);
        ProgressMenu->setObjectName(QStringLiteral("ProgressMenu"));
        MainMenu->insertAction(OptionsMenu, ProgressMenu);
        ConnectGuarded(ProgressMenu, &QAction::triggered, this, &TLex::ProgressMenuClick);
    }
    // Without the window's module the item could only fail. The file is
    // looked for, not loaded: the window stays out of memory until asked for.
    if (ProgressMenu)
        ProgressMenu->setVisible(extras.adapt && lexor::kit::seams().progressWindowFound());
    StartLearning(extras);
    Feed(lexor::cycle::Event::OptionsReloaded);
    // Without the item a stored pause is not honoured: nothing could end it.
    Feed(extras.paused ? lexor::cycle::Event::PauseOn : lexor::cycle::Event::PauseOff);
    UpdateTrayTip();
    // The lengths the timers run with next; a running one keeps its own.
    for (const auto& [timer, ms] :
         {std::pair{MainTimer, intervalMs}, std::pair{HideTimer, delayMs}, std::pair{RevealTimer, options.revealMs}})
        if (!timer->isActive())
            timer->setInterval(ms);
}

void TLex::PauseMenuClick()
{
    SetPaused(PauseMenu->isChecked());
    if (const QString error = StoreStatus(lexor::settings::kPaused, Paused() ? 1 : 0); !error.isEmpty())
        ReportError(error);
}

void TLex::SetPaused(bool paused)
{
    // A word on screen finishes its time (reveal included) and the position
    // it moved to stays; unchecked, a full interval runs before the next.
    Feed(paused ? lexor::cycle::Event::PauseOn : lexor::cycle::Event::PauseOff);
    if (LexorQuitting())
        Feed(lexor::cycle::Event::End);
    if (PauseMenu)
        PauseMenu->setChecked(paused);
    UpdateTrayTip();
}

void TLex::UpdateTrayTip()
{
    QString tip = QStringLiteral(LEXOR_PROGRAM_TITLE " - Изучение иностранных слов");
    if (Paused())
        tip += QStringLiteral(" (пауза)");
    TrayIcon->setToolTip(tip);
}

QString TLex::FitShown(std::string_view entry)
{
    namespace cycle = lexor::cycle;
    const cycle::Keep keep = cycle::keptSide(Position);
    // Measured as the label measures itself, with what it adds around.
    const QFontMetrics metrics(TextLabel->font());
    const QMargins m = TextLabel->contentsMargins();
    const int around = m.left() + m.right() + 2 * TextLabel->margin();
    const auto width = [&](std::string_view text) {
        return metrics
            .boundingRect(0, 0, 0, 2000, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextExpandTabs,
                          lexor::kit::FromUtf8(text))
            .width();
    };
    return lexor::kit::FromUtf8(
        cycle::fitWidth(cycle::shownText(entry, keep), cycle::kMaxWindowWidth - around, keep, width));
}

QString TLex::FirstShownText(std::string_view entry)
{
    const QString whole = FitShown(entry);
    if (Cycle.options().revealMs <= 0) {
        RevealText.clear();
        return whole;
    }
    RevealText = whole;
    return FitShown(lexor::cycle::entryWord(entry));
}

void TLex::RevealTimerTimer()
{
    if (Feed(lexor::cycle::Event::Reveal).action != lexor::cycle::Action::ShowWhole)
        return;
    TextLabel->setText(RevealText);
    TextLabel->adjustSize();
    // The window takes the whole entry's size in the corner its position
    // code gives; the Delay counts from here, so the translation stays as
    // long as it would without the reveal.
    CoordOutText(static_cast<quint8>(Position));
}

void TLex::StartLearning(const lexor::settings::Extras& extras)
{
    TextLabel->setToolTip({});
    Learn.start(WordList, extras.adapt, extras.retention);
    if (Learn.on())
        TextLabel->setToolTip(QStringLiteral("Щелчок левой кнопкой: знаю, правой: не знаю"));
}

void TLex::mousePressEvent(QMouseEvent* event)
{
    if (!Learn.on() || (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    Guarded([&] { AnswerShown(event->button() == Qt::LeftButton); });
}

void TLex::AnswerShown(bool knew)
{
    const auto state = Cycle.now().state;
    if (state != lexor::cycle::State::WordShown && state != lexor::cycle::State::WholeShown)
        return;
    if (!Learn.answer(knew))
        return;
    if (Feed(lexor::cycle::Event::Answer).action == lexor::cycle::Action::HideWord)
        EndDisplay();
}

void TLex::ProgressMenuClick()
{
    if (!Learn.on()) {
        ShowMessage(QStringLiteral("Прогресс обучения недоступен: файл прогресса не открыт или словарь пуст."));
        return;
    }
    const std::optional<lexor::learn::Report> report = Learn.report();
    if (!report)
        return;
    QString error;
    QWidget* window = lexor::kit::seams().progressWindow(*report, &error);
    if (!window) {
        ReportError(QStringLiteral("Окно \"Успехи\" недоступно: ") + error + QLatin1Char('.'));
        return;
    }
    WindowCommand(
        ProgressMenu, [window] { return ProgressBox = window; },
        [] {
            delete ProgressBox;
            ProgressBox = nullptr;
        });
}
