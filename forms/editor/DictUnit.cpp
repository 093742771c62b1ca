#include "editor/DictUnit.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QScreen>
#include <QShowEvent>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <memory>
#include <new>

#include "dict/rowedits.h"
#include "dict/texttable.h"
#include "editor/DictGrid.h"
#include "kit/ErrorReport.h"
#include "kit/Images.h"
#include "kit/OffThread.h"
#include "kit/RunUntilClosed.h"
#include "kit/Seams.h"
#include "kit/Text.h"
#include "kit/WindowService.h"
#include "platform/Memory.h"
#include "version/version.h"

using lexor::kit::Guarded;

TDict* Dict = nullptr;

namespace DictUnit {
int FadeAlpha = 0;
bool FadeIn = false;
bool MayClose = false;
}  // namespace DictUnit

namespace {

constexpr int kClientWidth = 450;
constexpr int kToolBarHeight = 26;
constexpr int kGridHeight = 320;
constexpr int kStatusBarHeight = 20;
constexpr int kMinClientHeight = 200;
constexpr int kRowNumberWidth = 30;
constexpr int kColumnWidth = 200;
// Fades out from here when a close request is refused.
constexpr int kCloseStart = 250;

const QString& dictFilter()
{
    static const QString f = QStringLiteral("Файл словаря (*.lofw)");
    return f;
}

// Open also takes the text that lexor-dict imports.
const QString& openFilter()
{
    static const QString f = dictFilter()
                             + QStringLiteral(";;Список слов: слово и перевод через табуляцию, запятую или тире "
                                              "(*.tsv *.csv *.txt);;Все файлы (*)");
    return f;
}

// Why text was not imported, as the status bar and messages say it.
QString tableProblemText(lexor::dict::TableProblem::Kind kind)
{
    using Kind = lexor::dict::TableProblem::Kind;
    switch (kind) {
    case Kind::Nul:
        return QStringLiteral("нулевой байт, который словарь не может хранить.");
    case Kind::Utf16:
        return QStringLiteral("текст в кодировке UTF-16 не читается: сохраните файл в кодировке UTF-8.");
    case Kind::NotUtf8:
        return QStringLiteral("текст не в кодировке UTF-8: сохраните файл в кодировке UTF-8.");
    case Kind::CarriageReturn:
        return QStringLiteral("возврат каретки внутри строки.");
    case Kind::UnclosedQuote:
        return QStringLiteral("кавычка в начале поля не закрыта.");
    case Kind::LineBreakInQuote:
        return QStringLiteral("поле в кавычках занимает несколько строк, а в словаре запись занимает одну.");
    case Kind::TextAfterQuote:
        return QStringLiteral("текст после закрывающей кавычки.");
    case Kind::ExtraFields:
        return QStringLiteral("больше двух полей (поле с запятой заключите в кавычки).");
    case Kind::HashInWord:
        return QStringLiteral("слово содержит «#»: в словаре этот знак отделяет перевод.");
    case Kind::None:
        break;
    }
    return {};
}

// Rows by their numbers on screen: "строки 5", "строк 5–9", "строк 2, 5–9"; a
// long list ends after its first spans.
QString rowSpansText(const std::vector<std::pair<std::size_t, std::size_t>>& spans)
{
    if (spans.size() == 1 && spans.front().second == 1)
        return QStringLiteral("строки %1").arg(spans.front().first + 1);
    constexpr std::size_t kNamed = 3;
    QStringList named;
    for (std::size_t i = 0; i < std::min(spans.size(), kNamed); ++i) {
        const auto& [first, count] = spans[i];
        named << (count == 1 ? QString::number(first + 1) : QStringLiteral("%1–%2").arg(first + 1).arg(first + count));
    }
    return QStringLiteral("строк ") + named.join(QStringLiteral(", "))
           + (spans.size() > kNamed ? QStringLiteral(" и других") : QString());
}

QAction* addItem(QMenu* menu, const char* name, const QString& caption, const char* icon,
                 const QKeySequence& shortcut = {})
{
    QAction* a = icon ? menu->addAction(lexor::kit::ResourceIcon(QString::fromLatin1(icon)), caption)
                      : menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    a->setShortcut(shortcut);
    return a;
}

QToolButton* addButton(QToolBar* bar, const char* name, const char* icon)
{
    auto* b = new QToolButton(bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(lexor::kit::ResourceIcon(QString::fromLatin1(icon)));
    b->setIconSize(QSize(16, 16));
    b->setFixedSize(23, 22);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setFocusPolicy(Qt::NoFocus);
    bar->addWidget(b);
    return b;
}

// Freed memory back to the system at once: the program runs on in the tray.
using lexor::platform::returnFreedMemory;

// Swallows the user's input to one window while it lasts: keys, shortcuts,
// clicks and the wheel. Other windows (a progress dialog, the tray menu) go
// on as usual.
class InputBlock : public QObject {
public:
    explicit InputBlock(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
    ~InputBlock() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::Drop:
            break;
        default:
            return false;
        }
        const auto* w = qobject_cast<QWidget*>(object);
        if (!w || w->window() != window_)
            return false;
        // An accepted override keeps a shortcut from firing.
        event->accept();
        return true;
    }

private:
    QWidget* window_;
};

}  // namespace

TDict::TDict()
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                               | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      fader_(this, FadeState(), kCloseStart)
{
    setObjectName(QStringLiteral("Dict"));
    setWindowTitle(QStringLiteral("Мои словари"));
    setWindowIcon(lexor::kit::ResourceIcon(QStringLiteral(":/icons/lexor.png")));

    createMenu();
    createToolBar();
    createGrid();
    createStatusBar();

    FadeTimer = fader_.timer();
    lexor::kit::ConnectGuarded(FadeTimer, &QTimer::timeout, this, &TDict::FadeTimerTimer);

    setAcceptDrops(true);
    watcher_ = new QFileSystemWatcher(this);
    connect(watcher_, &QFileSystemWatcher::fileChanged, this,
            [this](const QString& name) { Guarded([this, &name] { currentFileChanged(name); }); });

    GridModel->setRows(std::vector<lexor::dict::Row>(1));
    setCurrentCell(0, 0);

    const int menuHeight = MainMenu->sizeHint().height();
    setFixedWidth(kClientWidth);
    setMinimumHeight(menuHeight + kMinClientHeight);
    resize(kClientWidth, menuHeight + kToolBarHeight + kGridHeight + kStatusBarHeight);

    // Unsaved words are asked about before the program ends.
    lexor::kit::AskBeforeQuitting(this, [this] { return CheckUnsaved(); });
    Guarded([this] { FormCreate(); });
}

void TDict::createMenu()
{
    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    setMenuBar(MainMenu);
    FileItem = MainMenu->addMenu(QStringLiteral("Файл"));
    FileItem->setObjectName(QStringLiteral("FileItem"));
    Newtem = addItem(FileItem, "Newtem", QStringLiteral("Создать"), ":/icons/new.png",
                     QKeySequence(Qt::CTRL | Qt::Key_N));
    OpenItem = addItem(FileItem, "OpenItem", QStringLiteral("Открыть"), ":/icons/open.png",
                       QKeySequence(Qt::CTRL | Qt::Key_O));
    SaveItem = addItem(FileItem, "SaveItem", QStringLiteral("Сохранить"), ":/icons/save.png",
                       QKeySequence(Qt::CTRL | Qt::Key_S));
    SaveAsItem = addItem(FileItem, "SaveAsItem", QStringLiteral("Сохранить как ..."), ":/icons/save.png");
    SpaceItem = FileItem->addSeparator();
    SpaceItem->setObjectName(QStringLiteral("SpaceItem"));
    ExitItem = addItem(FileItem, "ExitItem", QStringLiteral("Выход"), ":/icons/door.png");
    EditItem = MainMenu->addMenu(QStringLiteral("Правка"));
    EditItem->setObjectName(QStringLiteral("EditItem"));
    InsertItem = addItem(EditItem, "InsertItem", QStringLiteral("Вставить строку"), ":/icons/insert.png",
                         QKeySequence(Qt::CTRL | Qt::Key_I));
    DeleteItem = addItem(EditItem, "DeleteItem", QStringLiteral("Удалить строку"), ":/icons/delete.png",
                         QKeySequence(Qt::CTRL | Qt::Key_D));
    EditSpaceItem = EditItem->addSeparator();
    EditSpaceItem->setObjectName(QStringLiteral("EditSpaceItem"));
    UndoItem = addItem(EditItem, "UndoItem", QStringLiteral("Отменить"), nullptr, QKeySequence(Qt::CTRL | Qt::Key_Z));
    RedoItem = addItem(EditItem, "RedoItem", QStringLiteral("Повторить"), nullptr);
    RedoItem->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    CopyItem = addItem(EditItem, "CopyItem", QStringLiteral("Копировать"), nullptr, QKeySequence(Qt::CTRL | Qt::Key_C));
    PasteItem = addItem(EditItem, "PasteItem", QStringLiteral("Вставить"), nullptr, QKeySequence(Qt::CTRL | Qt::Key_V));
    HelpItem = MainMenu->addMenu(QStringLiteral("Помощь"));
    HelpItem->setObjectName(QStringLiteral("HelpItem"));
    HelpContextItem = addItem(HelpItem, "HelpContextItem", QStringLiteral("Помощь"), ":/icons/help.png",
                              QKeySequence(Qt::Key_F1));
    AboutItem = addItem(HelpItem, "AboutItem", QStringLiteral("О программе..."), ":/icons/about.png");

    const auto onTriggered = [this](QAction* a, void (TDict::*handler)()) {
        lexor::kit::ConnectGuarded(a, &QAction::triggered, this, handler);
    };
    onTriggered(Newtem, &TDict::NewtemClick);
    onTriggered(OpenItem, &TDict::OpenItemClick);
    onTriggered(SaveItem, &TDict::SaveItemClick);
    onTriggered(SaveAsItem, &TDict::SaveAsItemClick);
    onTriggered(ExitItem, &TDict::ExitItemClick);
    onTriggered(InsertItem, &TDict::InsertItemClick);
    onTriggered(DeleteItem, &TDict::DeleteItemClick);
    onTriggered(AboutItem, &TDict::AboutItemClick);
    onTriggered(UndoItem, &TDict::UndoItemClick);
    onTriggered(RedoItem, &TDict::RedoItemClick);
    onTriggered(CopyItem, &TDict::CopyItemClick);
    onTriggered(PasteItem, &TDict::PasteItemClick);
}

void TDict::createToolBar()
{
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setMovable(false);
    ToolBar->setFloatable(false);
    ToolBar->setFixedHeight(kToolBarHeight);
    ToolBar->setIconSize(QSize(16, 16));
    ToolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    ToolBar->toggleViewAction()->setVisible(false);
    addToolBar(Qt::TopToolBarArea, ToolBar);
    NewButton = addButton(ToolBar, "NewButton", ":/icons/new.png");
    OpenButton = addButton(ToolBar, "OpenButton", ":/icons/open.png");
    SpeedButton3 = addButton(ToolBar, "SpeedButton3", ":/icons/save.png");
    ToolButton1 = ToolBar->addSeparator();
    ToolButton1->setObjectName(QStringLiteral("ToolButton1"));
    InsertButton = addButton(ToolBar, "InsertButton", ":/icons/insert.png");
    DeleteButton = addButton(ToolBar, "DeleteButton", ":/icons/delete.png");
    ToolButton2 = ToolBar->addSeparator();
    ToolButton2->setObjectName(QStringLiteral("ToolButton2"));
    SpeedButton6 = addButton(ToolBar, "SpeedButton6", ":/icons/question.png");
    ExitButton = addButton(ToolBar, "ExitButton", ":/icons/door.png");

    const auto onClicked = [this](QToolButton* b, void (TDict::*handler)()) {
        lexor::kit::ConnectGuarded(b, &QToolButton::clicked, this, handler);
    };
    onClicked(NewButton, &TDict::NewButtonClick);
    onClicked(OpenButton, &TDict::OpenButtonClick);
    onClicked(SpeedButton3, &TDict::SpeedButton3Click);
    onClicked(InsertButton, &TDict::InsertButtonClick);
    onClicked(DeleteButton, &TDict::DeleteButtonClick);
    onClicked(ExitButton, &TDict::ExitButtonClick);
}

void TDict::createGrid()
{
    StringGrid = new DictGridView(this);
    StringGrid->setObjectName(QStringLiteral("StringGrid"));
    GridModel = new DictGridModel(StringGrid);
    GridModel->setObjectName(QStringLiteral("GridModel"));
    StringGrid->setModel(GridModel);
    auto* delegate = new DictCellDelegate(StringGrid);
    StringGrid->setItemDelegate(delegate);
    connect(delegate, &DictCellDelegate::refused, this, [this](const QString& why) { SetStatusText(why); });
    connect(delegate, &DictCellDelegate::blockPasted, this,
            [this](const QString& text) { Guarded([this, &text] { PasteText(text); }); });
    StringGrid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    StringGrid->setTabKeyNavigation(true);
    StringGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    StringGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    StringGrid->setShowGrid(true);
    StringGrid->setWordWrap(false);
    StringGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    StringGrid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    StringGrid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    QHeaderView* columns = StringGrid->horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::Interactive);
    // The translation takes what the word leaves, so that both columns fit
    // beside row numbers of any width without a horizontal scroll bar.
    columns->setStretchLastSection(true);
    columns->setHighlightSections(false);
    columns->setMinimumSectionSize(30);
    columns->resizeSection(0, kColumnWidth);
    // One default height for every row, changed only by the user: the view
    // then never measures rows, which is what keeps large dictionaries quick.
    QHeaderView* rowNumbers = StringGrid->verticalHeader();
    rowNumbers->setSectionResizeMode(QHeaderView::Interactive);
    const int rowHeight = std::max(24, StringGrid->fontMetrics().height() + 8);
    rowNumbers->setMinimumSectionSize(rowHeight);
    rowNumbers->setDefaultSectionSize(rowHeight);
    rowNumbers->setHighlightSections(false);
    connect(GridModel, &QAbstractItemModel::modelReset, this, [this] { fitRowNumbers(); });
    connect(GridModel, &QAbstractItemModel::rowsInserted, this, [this] { fitRowNumbers(); });
    connect(GridModel, &QAbstractItemModel::rowsRemoved, this, [this] { fitRowNumbers(); });
    setCentralWidget(StringGrid);
}

void TDict::createStatusBar()
{
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setFixedHeight(kStatusBarHeight);
    StatusLabel = new QLabel(StatusBar);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    // The status text carries file names.
    StatusLabel->setTextFormat(Qt::PlainText);
    StatusBar->addWidget(StatusLabel, 1);
    setStatusBar(StatusBar);
}

TDict::~TDict()
{
    if (Dict == this)
        Dict = nullptr;
    // A large dictionary leaves many small blocks behind; the program runs
    // on in the tray, so they go back to the system now, not at exit.
    delete StringGrid;  // with its model and the rows
    StringGrid = nullptr;
    GridModel = nullptr;
    returnFreedMemory();
}

lexor::fade::State TDict::FadeState() { return {DictUnit::FadeAlpha, DictUnit::FadeIn, DictUnit::MayClose}; }

void TDict::FormCreate()
{
    fader_.begin();
    // An About window is open already: a second one must not come from here.
    if (!lexor::kit::CanOpenWindow(lexor::kit::kAboutWindow))
        AboutItem->setEnabled(false);
}

void TDict::FormClose(QCloseEvent* event)
{
    // Not while a file job runs: the window must outlive it.
    if (fileJob_) {
        event->ignore();
        return;
    }
    // Asked once, before the fade-out starts; Cancel keeps the window.
    if (!closeAnswered_ && !DictUnit::MayClose) {
        if (!CheckUnsaved()) {
            event->ignore();
            return;
        }
        closeAnswered_ = true;
    }
    fader_.closeEvent(event);
}

void TDict::FadeTimerTimer() { fader_.tick(); }

void TDict::closeEvent(QCloseEvent* event)
{
    // Refused unless FormClose lets it pass, also if it fails.
    event->ignore();
    Guarded([this, event] { FormClose(event); });
}

void TDict::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (centred_ || event->spontaneous())
        return;
    centred_ = true;
    // The view opens a cell editor only when its current cell changes while
    // it is visible; the first cell gets its editor here.
    StringGrid->showEditor();
    if (const QScreen* s = screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(s->availableGeometry().center());
        move(frame.topLeft());
    }
}

// What a file job and the window share while the job runs off its thread.
struct TDict::FileJob {
    std::atomic<bool> cancelled{false};
    // Past the point where a cancel could still leave everything as it was.
    std::atomic<bool> lastStep{false};
    std::atomic<std::size_t> done{0};
};

// --- Commands ---------------------------------------------------------------

void TDict::NewtemClick()
{
    if (!CheckUnsaved())
        return;
    StringGrid->finishEditing();
    GridModel->setRows(std::vector<lexor::dict::Row>(1));
    setCurrentCell(0, 0);
    OpenDialogFileName.clear();
    watchCurrentFile();
    SetStatusText(QStringLiteral("Новый словарь создан"));
}

void TDict::OpenItemClick()
{
    if (!CheckUnsaved())
        return;
    const QString name = lexor::kit::seams().openFile({this, openFilter(), QStringLiteral("lofw"), OpenDialogFileName,
                                                       lexor::kit::DialogStartFolder(OpenDialogFileName)});
    if (name.isEmpty())
        return;
    openChosenFile(name);
}

void TDict::openChosenFile(const QString& name)
{
    namespace dict = lexor::dict;
    OpenedFile opened;
    // A file that could not be read must not become the current file: the
    // next Save would overwrite it with whatever the grid holds.
    if (!readForOpen(name, true, opened))
        return;
    switch (opened.kind) {
    case dict::FileKind::Dictionary:
        showRows(std::move(opened.rows));
        OpenDialogFileName = name;
        watchCurrentFile();
        SetStatusText(QStringLiteral("Файл \"") + name + QStringLiteral("\" открыт."));
        return;
    case dict::FileKind::Table:
        importTable(name, opened);
        return;
    case dict::FileKind::Other:
        notADictionary(name);
        return;
    }
}

bool TDict::importTable(const QString& name, OpenedFile& opened)
{
    if (!opened.tableRead) {
        lexor::kit::ShowMessage(QStringLiteral("Слова из файла ") + name
                                + QStringLiteral(" не взяты, строка %1: ").arg(opened.problem.line)
                                + tableProblemText(opened.problem.kind));
        return false;
    }
    if (opened.rows.empty()) {
        lexor::kit::ShowMessage(QStringLiteral("В файле ") + name + QStringLiteral(" нет ни одного слова."));
        return false;
    }
    const auto count = static_cast<qulonglong>(opened.rows.size());
    showRows(std::move(opened.rows));
    // A new dictionary: Save asks for its name and never writes over the
    // text it came from.
    GridModel->markUnsaved();
    OpenDialogFileName.clear();
    watchCurrentFile();
    SetStatusText(
        QStringLiteral("Из файла \"%1\" взято строк: %2. Это новый словарь, он еще не сохранен.").arg(name).arg(count));
    return true;
}

void TDict::SaveItemClick()
{
    if (OpenDialogFileName.isEmpty()) {
        SaveAsItemClick();
        return;
    }
    if (!mayOverwriteCurrentFile())
        return;
    if (SaveDict(OpenDialogFileName, {}, {}, {})) {
        watchCurrentFile();
        SetStatusText(QStringLiteral("Файл \"") + OpenDialogFileName + QStringLiteral("\" сохранен."));
    }
}

void TDict::SaveAsItemClick()
{
    const QString name = lexor::kit::seams().saveFile({this, dictFilter(), QStringLiteral("lofw"), SaveDialogFileName,
                                                       lexor::kit::DialogStartFolder(OpenDialogFileName)});
    if (name.isEmpty())
        return;
    SaveDialogFileName = name;
    if (!SaveDict(name, {}, {}, {}))
        return;
    // The file just written is the one the user goes on with: a later Save
    // must not overwrite the file the copy was made from.
    OpenDialogFileName = name;
    watchCurrentFile();
    SetStatusText(QStringLiteral("Файл \"") + name + QStringLiteral("\" сохранен."));
}

void TDict::ExitItemClick()
{
    // The close request starts the fade-out; the window closes at its end.
    close();
}

void TDict::InsertItemClick()
{
    StringGrid->finishEditing();
    const int r = Row();
    const int column = currentColumn();
    GridModel->insertEmptyRow(r - 1);
    // The current cell stays on row r, which is now the empty one.
    setCurrentCell(r - 1, column);
}

void TDict::DeleteItemClick()
{
    if (RowCount() <= 1)
        return;
    StringGrid->finishEditing();
    const std::vector<int> rows = selectedRows();
    const int column = currentColumn();
    GridModel->removeRows(rows);
    keepCurrentCell(rows.empty() ? 0 : rows.front(), column);
}

void TDict::UndoItemClick() { replayHistory(true); }

void TDict::RedoItemClick() { replayHistory(false); }

void TDict::replayHistory(bool undo)
{
    using Kind = lexor::dict::ReplayPlace::Kind;
    StringGrid->finishEditing();
    const int row = Row() - 1;
    int column = currentColumn();
    const lexor::dict::ReplayPlace place = undo ? GridModel->undo() : GridModel->redo();
    if (place.kind == Kind::None) {
        keepCurrentCell(row, column);
        SetStatusText(undo ? QStringLiteral("Отменять нечего") : QStringLiteral("Повторять нечего"));
        return;
    }
    // Changed cells, or the rows that came back, are selected; where rows
    // went, the row that took their place is current.
    int left = 0, right = 1;
    if (place.kind == Kind::Changed && place.word != place.translation)
        left = right = column = place.word ? 0 : 1;
    else if (place.kind == Kind::Changed && place.word)
        column = 0;
    const int first = static_cast<int>(std::min<std::size_t>(place.spans.front().first, INT_MAX));
    keepCurrentCell(first, column);
    if (place.kind != Kind::Removed) {
        QItemSelection selection;
        for (const auto& [at, count] : place.spans) {
            const auto top = static_cast<int>(std::min<std::size_t>(at, INT_MAX));
            const auto bottom = static_cast<int>(std::min<std::size_t>(at + count - 1, INT_MAX));
            selection.select(GridModel->index(top, left), GridModel->index(bottom, right));
        }
        StringGrid->selectionModel()->select(selection, QItemSelectionModel::Select);
    }
    if (StringGrid->currentIndex().isValid())
        StringGrid->scrollTo(StringGrid->currentIndex());
    // The edit as the user made it: undoing an insertion removes rows.
    QString what;
    switch (place.kind) {
    case Kind::Changed:
        what = QStringLiteral("изменение");
        break;
    case Kind::Inserted:
        what = undo ? QStringLiteral("удаление") : QStringLiteral("вставка");
        break;
    case Kind::Removed:
    case Kind::None:
        what = undo ? QStringLiteral("вставка") : QStringLiteral("удаление");
        break;
    }
    SetStatusText((undo ? QStringLiteral("Отменено: ") : QStringLiteral("Повторено: ")) + what + QLatin1Char(' ')
                  + rowSpansText(place.spans));
}

void TDict::CopyItemClick()
{
    StringGrid->commitEditor();
    QModelIndexList cells = StringGrid->selectionModel()->selectedIndexes();
    if (cells.isEmpty() && StringGrid->currentIndex().isValid())
        cells << StringGrid->currentIndex();
    if (cells.isEmpty())
        return;
    int top = INT_MAX, bottom = -1, left = 1, right = 0;
    for (const QModelIndex& i : cells) {
        top = std::min(top, i.row());
        bottom = std::max(bottom, i.row());
        left = std::min(left, i.column());
        right = std::max(right, i.column());
    }
    QString text;
    for (int r = top; r <= bottom; ++r) {
        for (int c = left; c <= right; ++c) {
            if (c > left)
                text += QLatin1Char('\t');
            text += Cells(c + 1, r + 1);
        }
        text += QLatin1Char('\n');
    }
    QGuiApplication::clipboard()->setText(text);
}

void TDict::PasteItemClick()
{
    if (QLineEdit* editor = StringGrid->cellEditor();
        editor && !lexor::dict::isCellBlock(QGuiApplication::clipboard()->text().toStdString())) {
        // One value goes into the open cell at its cursor.
        QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
        QCoreApplication::sendEvent(editor, &paste);
        return;
    }
    PasteText(QGuiApplication::clipboard()->text());
}

void TDict::PasteText(const QString& text)
{
    StringGrid->finishEditing();
    const int row = Row() - 1;
    const int column = currentColumn();
    lexor::dict::CellBlock block;
    using Kind = lexor::dict::PasteProblem::Kind;
    const lexor::dict::PasteProblem problem = lexor::dict::parseCellBlock(text.toStdString(), column, block);
    if (problem.kind != Kind::None) {
        QString why;
        switch (problem.kind) {
        case Kind::HashInWord:
            why = QStringLiteral("слово не может содержать «#»: в словаре этот знак отделяет перевод.");
            break;
        case Kind::Nul:
            why = QStringLiteral("нулевой символ не может храниться в словаре.");
            break;
        case Kind::CarriageReturn:
            why = QStringLiteral("возврат каретки внутри строки.");
            break;
        case Kind::TwoColumnsInTranslation:
            why = QStringLiteral("два столбца вставляются начиная со столбца «Слово».");
            break;
        default:
            why = QStringLiteral("текст не в кодировке UTF-8.");
            break;
        }
        SetStatusText(QStringLiteral("Не вставлено, строка %1: ").arg(problem.line) + why);
        setCurrentCell(row, column);
        return;
    }
    GridModel->paste(std::max(row, 0), column, block);
    setCurrentCell(std::max(row, 0), column);
}

void TDict::AboutItemClick()
{
    // The tray opens it, and refuses while an About window is open.
    lexor::kit::OpenWindow(lexor::kit::kAboutWindow);
}

void TDict::NewButtonClick() { NewtemClick(); }
void TDict::OpenButtonClick() { OpenItemClick(); }
void TDict::SpeedButton3Click() { SaveItemClick(); }
void TDict::InsertButtonClick() { InsertItemClick(); }
void TDict::DeleteButtonClick() { DeleteItemClick(); }
void TDict::ExitButtonClick() { ExitItemClick(); }

// --- Files ------------------------------------------------------------------

bool TDict::readForOpen(const QString& name, bool importText, OpenedFile& opened)
{
    namespace dict = lexor::dict;
    if (fileJob_)
        return false;
    const std::string path = name.toStdString();
    FileJob job;
    const bool ran = runFileJob({QStringLiteral("Открытие словаря..."), QStringLiteral("OpenProgress"), {}}, 0, job,
                                [&] {
                                    std::string bytes;
                                    opened.file = dict::readFile(name, bytes);
                                    if (opened.file.status != dict::FileStatus::Ok || job.cancelled)
                                        return;
                                    opened.kind = dict::classifyFile(path, bytes);
                                    if (opened.kind == dict::FileKind::Dictionary) {
                                        opened.load = dict::decodeRows(bytes, opened.rows, [&](std::size_t n) {
                                            job.done = n;
                                            return !job.cancelled;
                                        });
                                    } else if (opened.kind == dict::FileKind::Table && importText) {
                                        std::string error;
                                        opened.tableRead = dict::parseTable(bytes, dict::guessFormat(path, bytes),
                                                                            opened.rows, error, &opened.problem);
                                    }
                                });
    // A cancelled open changes nothing, not even the status line, and keeps
    // nothing of what it read or decoded.
    if (!ran || job.cancelled) {
        opened = OpenedFile();
        returnFreedMemory();
        return false;
    }
    if (opened.file.status == dict::FileStatus::OpenFailed) {
        lexor::kit::ReportError(QStringLiteral(LEXOR_PROGRAM_TITLE " - Ошибка открытия файла.\rФайл \"") + name
                                + QStringLiteral("\": ") + QString::fromStdString(opened.file.russianReason)
                                + QLatin1Char('.'));
        return false;
    }
    if (opened.file.status != dict::FileStatus::Ok) {
        lexor::kit::ReportError(QString::fromStdString(opened.file.error));
        return false;
    }
    return true;
}

void TDict::notADictionary(const QString& name)
{
    lexor::kit::ShowMessage(QStringLiteral("Файл ") + name
                            + QStringLiteral(" не является файлом словаря\r"
                                             "для программы " LEXOR_PROGRAM_TITLE " или поврежден!"));
}

void TDict::showRows(std::vector<lexor::dict::Row> rows)
{
    StringGrid->finishEditing();
    GridModel->setRows(std::move(rows));
    setCurrentCell(0, 0);
}

bool TDict::OpenDict(const QString& FileName)
{
    namespace dict = lexor::dict;
    OpenedFile opened;
    if (!readForOpen(FileName, false, opened))
        return false;
    // Text passes the lenient header test, but must not become an empty
    // dictionary that a Save then writes over it.
    if (opened.kind != dict::FileKind::Dictionary || opened.load == dict::LoadResult::BadHeader) {
        notADictionary(FileName);
        return false;
    }
    showRows(std::move(opened.rows));
    return true;
}

// --- Dropped files ------------------------------------------------------------

QString TDict::droppedFile(const QMimeData* data)
{
    if (!data || !data->hasUrls() || data->urls().size() != 1 || !data->urls().front().isLocalFile())
        return {};
    const QString name = data->urls().front().toLocalFile();
    const QString suffix = QFileInfo(name).suffix().toLower();
    const bool known = suffix == QLatin1String("lofw") || suffix == QLatin1String("tsv")
                       || suffix == QLatin1String("csv") || suffix == QLatin1String("txt");
    return known ? name : QString();
}

void TDict::dragEnterEvent(QDragEnterEvent* event)
{
    if (!droppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TDict::dropEvent(QDropEvent* event)
{
    const QString name = droppedFile(event->mimeData());
    if (name.isEmpty())
        return;
    event->acceptProposedAction();
    // The question about unsaved rows and any message come after the drop
    // has ended: a modal box inside it would hold the source application.
    QTimer::singleShot(0, this, [this, name] {
        Guarded([this, &name] {
            if (CheckUnsaved())
                openChosenFile(name);
        });
    });
}

// --- Changes by other programs ---------------------------------------------------

TDict::DiskState TDict::diskStateOf(const QString& name)
{
    const QFileInfo info(name);
    if (name.isEmpty() || !info.exists())
        return {};
    // Not the status change time: a chmod is no other version. A file put
    // in its place is born anew, even when it keeps the old time.
    return {true, info.size(), info.lastModified(), info.birthTime()};
}

void TDict::watchCurrentFile()
{
    if (!watcher_->files().isEmpty())
        watcher_->removePaths(watcher_->files());
    disk_ = diskStateOf(OpenDialogFileName);
    offered_ = disk_;
    if (!OpenDialogFileName.isEmpty() && disk_.exists)
        watcher_->addPath(OpenDialogFileName);
}

void TDict::currentFileChanged(const QString& name)
{
    if (name != OpenDialogFileName || fileJob_)
        return;
    // A file replaced by renaming (as editors and this program save) is
    // watched no longer; its successor is.
    const DiskState now = diskStateOf(name);
    if (now.exists && !watcher_->files().contains(name))
        watcher_->addPath(name);
    if (now == disk_ || now == offered_ || !now.exists || askingReload_)
        return;
    offered_ = now;
    if (Modified()) {
        // Save asks before writing over that version.
        SetStatusText(QStringLiteral("Файл \"") + name + QStringLiteral("\" изменен другой программой."));
        return;
    }
    askingReload_ = true;
    const auto done = qScopeGuard([this] { askingReload_ = false; });
    const bool reload = lexor::kit::seams().ask(
        this, QStringLiteral("Файл ") + name + QStringLiteral(" изменен другой программой. Открыть его заново?"),
        QStringLiteral("Открыть заново"), QStringLiteral("Оставить как есть"));
    // The rows may have changed while the question was open.
    if (reload && !Modified() && name == OpenDialogFileName)
        openChosenFile(name);
}

bool TDict::mayOverwriteCurrentFile()
{
    const DiskState now = diskStateOf(OpenDialogFileName);
    if (!disk_.exists || now == disk_)
        return true;
    const bool overwrite = lexor::kit::seams().ask(
        this,
        QStringLiteral("Файл ") + OpenDialogFileName
            + QStringLiteral(" изменен другой программой после того, как был открыт здесь.\r"
                             "Записать словарь из редактора поверх той версии?"),
        QStringLiteral("Записать поверх"), QStringLiteral("Не записывать"));
    if (!overwrite)
        SetStatusText(QStringLiteral("Файл \"") + OpenDialogFileName + QStringLiteral("\" не сохранен."));
    return overwrite;
}

bool TDict::runFileJob(const FileJobText& text, std::size_t total, FileJob& job, const std::function<void()>& work)
{
    // The job reads or fills what the window shows: meanwhile nothing may
    // change it, nor start another job.
    fileJob_ = true;
    const auto busy = qScopeGuard([this] { fileJob_ = false; });
    const InputBlock block(this);
    // Shown only when the job takes longer than half a second. With no total
    // it shows that work goes on, not how far.
    const auto showProgress = [&]() -> std::unique_ptr<QObject> {
        auto progress = std::make_unique<QProgressDialog>(
            text.label, QStringLiteral("Отмена"), 0, static_cast<int>(std::min<std::size_t>(total, INT_MAX)), this);
        progress->setObjectName(text.objectName);
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(500);
        progress->setAutoClose(false);
        progress->setAutoReset(false);
        // Starts the half-second wait; without it a job with no total never
        // shows its dialog.
        progress->setValue(0);
        connect(progress.get(), &QProgressDialog::canceled, this, [&job] { job.cancelled = true; });
        auto* tick = new QTimer(progress.get());
        tick->setInterval(50);
        connect(tick, &QTimer::timeout, this, [&text, total, &job, dialog = progress.get()] {
            if (dialog->wasCanceled())
                job.cancelled = true;
            if (job.lastStep && !text.lastStepLabel.isEmpty()) {
                dialog->setLabelText(text.lastStepLabel);
                dialog->setCancelButton(nullptr);
            }
            // A value at the minimum would restart the half-second wait.
            if (total > 0 && job.done > 0)
                dialog->setValue(static_cast<int>(std::min<std::size_t>(job.done, INT_MAX)));
        });
        tick->start();
        return progress;
    };
    try {
        lexor::kit::RunOffThread(
            [&] {
                // What a job that ends without a result built here goes back
                // now, on the thread that took it.
                try {
                    work();
                } catch (...) {
                    returnFreedMemory();
                    throw;
                }
                if (job.cancelled)
                    returnFreedMemory();
            },
            {.indicator = showProgress});
    } catch (const std::bad_alloc&) {
        lexor::kit::ReportError(QStringLiteral("Недостаточно памяти."));
        return false;
    }
    return true;
}

bool TDict::SaveDict(const QString& FileName, const QString& SecondLine, const QString& ThirdLineLeft,
                     const QString& ThirdLineRight)
{
    namespace dict = lexor::dict;
    if (fileJob_)
        return false;
    // What the open cell shows is part of the dictionary.
    StringGrid->commitEditor();
    // The rows are encoded and written off this thread, so that a large
    // dictionary does not hold the window.
    const std::vector<dict::Row>& rows = GridModel->rows();
    const QString path = FileName;
    const std::string second = SecondLine.toStdString(), left = ThirdLineLeft.toStdString(),
                      right = ThirdLineRight.toStdString();
    FileJob job;
    dict::FileResult r;
    const bool ran = runFileJob(
        {QStringLiteral("Сохранение словаря..."), QStringLiteral("SaveProgress"), QStringLiteral("Запись файла...")},
        rows.size(), job, [&] {
            const std::string bytes = dict::encodeRows(rows, second, left, right, [&](std::size_t n) {
                job.done = n;
                return !job.cancelled;
            });
            // Once writing starts it is not cancelled: the file is replaced
            // whole or not at all.
            if (!job.cancelled) {
                job.lastStep = true;
                r = dict::writeFileAtomic(path, bytes);
            }
        });
    if (!ran)
        return false;
    if (job.cancelled && !job.lastStep) {
        SetStatusText(QStringLiteral("Сохранение отменено, файл \"") + FileName + QStringLiteral("\" не изменен."));
        return false;
    }
    if (r.status == dict::FileStatus::OpenFailed) {
        lexor::kit::ReportError(QStringLiteral(LEXOR_PROGRAM_TITLE " - Ошибка сохранения файла.\rФайл \"") + FileName
                                + QStringLiteral("\": ") + QString::fromStdString(r.russianReason) + QLatin1Char('.'));
        return false;
    }
    if (r.status != dict::FileStatus::Ok) {
        lexor::kit::ReportError(QString::fromStdString(r.error));
        return false;
    }
    GridModel->markSaved();
    return true;
}

// --- Unsaved rows ------------------------------------------------------------

bool TDict::Modified() const
{
    StringGrid->commitEditor();
    return GridModel->isModified();
}

bool TDict::CheckUnsaved()
{
    if (!Modified())
        return true;
    switch (lexor::kit::seams().askSave(this, QStringLiteral("Сохранить изменения в словаре?"))) {
    case lexor::kit::SaveChoice::Save:
        SaveItemClick();
        // Still unsaved when the dialog was cancelled or the write failed.
        return !GridModel->isModified();
    case lexor::kit::SaveChoice::Discard:
        return true;
    case lexor::kit::SaveChoice::Cancel:
        break;
    }
    return false;
}

QString TDict::KeepUnsavedRows()
{
    namespace dict = lexor::dict;
    if (!Modified())
        return {};
    const QDir folder = QFileInfo(lexor::kit::seams().settingsPath()).absoluteDir();
    const QString base = (OpenDialogFileName.isEmpty()
                              ? QStringLiteral("unsaved")
                              : QFileInfo(OpenDialogFileName).completeBaseName() + QStringLiteral(".unsaved"))
                         + QDateTime::currentDateTime().toString(QStringLiteral("-yyyyMMdd-HHmmss"));
    // Nothing is written over a file that is there already.
    QString name;
    for (int n = 1; name.isEmpty() || QFileInfo(name).exists() || QFileInfo(name).isSymLink(); ++n) {
        if (n > 100)
            return {};
        name = folder.filePath(base + (n > 1 ? QStringLiteral("-%1").arg(n) : QString()) + QStringLiteral(".lofw"));
    }
    const dict::FileResult r = dict::writeFileAtomic(name, dict::encodeRows(GridModel->rows()));
    if (r.status != dict::FileStatus::Ok) {
        lexor::kit::ReportError(QString::fromStdString(r.error));
        return {};
    }
    lexor::kit::ReportError(QStringLiteral("Несохранённые строки словаря записаны в файл \"%1\".").arg(name));
    return name;
}

// --- Grid access --------------------------------------------------------------

int TDict::RowCount() const { return GridModel->rowCount() + 1; }

void TDict::SetRowCount(int n)
{
    StringGrid->finishEditing();
    GridModel->resizeRows(std::max(n, 1) - 1);
}

QString TDict::Cells(int col, int row) const
{
    if (row == 0)
        return col == 1 || col == 2 ? GridModel->headerData(col - 1, Qt::Horizontal).toString() : QString();
    if (row < 0 || row >= RowCount())
        return {};
    if (col == 0)
        return QString::number(row);
    // The cell being edited shows the editor's text.
    if (const QLineEdit* editor = StringGrid->cellEditor();
        editor && StringGrid->currentIndex() == GridModel->index(row - 1, col - 1))
        return editor->text();
    const std::string& s = GridModel->cell(col - 1, row - 1);
    return lexor::kit::FromUtf8(s);
}

void TDict::SetCells(int col, int row, const QString& text)
{
    StringGrid->finishEditing();
    if (col == 1 || col == 2)
        GridModel->setCell(col - 1, row - 1, text.toStdString());
}

int TDict::Row() const
{
    const QModelIndex current = StringGrid->currentIndex();
    return current.isValid() ? current.row() + 1 : 1;
}

void TDict::SetRow(int row) { setCurrentCell(row - 1, std::max(StringGrid->currentIndex().column(), 0)); }

QString TDict::StatusText() const { return StatusLabel->text(); }

void TDict::SetStatusText(const QString& text)
{
    StatusLabel->setText(text);
    // The bar cuts long texts (file names) at the window's edge.
    StatusBar->setToolTip(text);
}

void TDict::setCurrentCell(int modelRow, int column)
{
    if (modelRow < 0 || modelRow >= GridModel->rowCount())
        return;
    // The selection goes with it: with Ctrl held for a command's shortcut the
    // view would otherwise add the cell to the old selection.
    StringGrid->selectionModel()->setCurrentIndex(GridModel->index(modelRow, column),
                                                  QItemSelectionModel::ClearAndSelect);
    // The editor stays shown on the current cell.
    StringGrid->showEditor();
}

void TDict::keepCurrentCell(int modelRow, int column)
{
    setCurrentCell(std::clamp(modelRow, 0, std::max(GridModel->rowCount() - 1, 0)), column);
}

int TDict::currentColumn() const { return std::max(StringGrid->currentIndex().column(), 0); }

std::vector<int> TDict::selectedRows() const
{
    std::vector<int> rows;
    for (const QItemSelectionRange& range : StringGrid->selectionModel()->selection())
        for (int r = range.top(); r <= range.bottom(); ++r)
            rows.push_back(r);
    if (rows.empty())
        rows.push_back(Row() - 1);
    return rows;
}

void TDict::fitRowNumbers()
{
    // 30 pixels as long as the numbers fit; wider once they would be cut.
    const QString widest = QString::number(std::max(GridModel->rowCount(), 1));
    const int needed = StringGrid->verticalHeader()->fontMetrics().horizontalAdvance(widest) + 8;
    StringGrid->verticalHeader()->setFixedWidth(std::max(kRowNumberWidth, needed));
}
