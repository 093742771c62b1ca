// The dictionary editor: a grid of words and translations that is created,
// opened and saved as a ".lofw" file.
//
// The controls keep the names this window has always had (they are also
// their objectNames), odd ones included: `Newtem` is File > "Создать";
// `SpaceItem` and `EditSpaceItem` are menu separators; on the tool bar,
// `SpeedButton3` is Save (the disk), `ToolButton1` and `ToolButton2` are
// dividers and `SpeedButton6` is the question mark. A tool bar button's
// handler only calls the menu item's handler of the same command.
// `HelpContextItem` (Help > "Помощь", F1) and `SpeedButton6` keep their place
// in the window but have no command: the help is one page for the whole
// program, opened from the tray menu's "Онлайн помощь".
#pragma once

#include <QDateTime>
#include <QMainWindow>
#include <QString>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dict/dictcodec.h"
#include "dict/texttable.h"
#include "fade/fade.h"
#include "kit/Fader.h"

class QAction;
class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class QFileSystemWatcher;
class QMimeData;
class QLabel;
class QMenu;
class QMenuBar;
class QShowEvent;
class QStatusBar;
class QTimer;
class QToolBar;
class QToolButton;
class DictGridModel;
class DictGridView;

// The editor's fade state; one editor exists at a time.
namespace DictUnit {
extern int FadeAlpha;
extern bool FadeIn;
extern bool MayClose;
}  // namespace DictUnit

class TDict : public QMainWindow {
    Q_OBJECT
public:
    TDict();
    ~TDict() override;

    // Main menu.
    QMenuBar* MainMenu = nullptr;
    QMenu* FileItem = nullptr;
    QAction* Newtem = nullptr;
    QAction* OpenItem = nullptr;
    QAction* SaveItem = nullptr;
    QAction* SaveAsItem = nullptr;
    QAction* SpaceItem = nullptr;
    QAction* ExitItem = nullptr;
    QMenu* EditItem = nullptr;
    QAction* InsertItem = nullptr;
    QAction* DeleteItem = nullptr;
    QAction* EditSpaceItem = nullptr;
    QAction* UndoItem = nullptr;
    QAction* RedoItem = nullptr;
    QAction* CopyItem = nullptr;
    QAction* PasteItem = nullptr;
    QMenu* HelpItem = nullptr;
    QAction* HelpContextItem = nullptr;
    QAction* AboutItem = nullptr;

    // Tool bar.
    QToolBar* ToolBar = nullptr;
    QToolButton* NewButton = nullptr;
    QToolButton* OpenButton = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    QAction* ToolButton1 = nullptr;
    QToolButton* InsertButton = nullptr;
    QToolButton* DeleteButton = nullptr;
    QAction* ToolButton2 = nullptr;
    QToolButton* SpeedButton6 = nullptr;
    QToolButton* ExitButton = nullptr;

    DictGridView* StringGrid = nullptr;
    DictGridModel* GridModel = nullptr;
    QStatusBar* StatusBar = nullptr;
    QLabel* StatusLabel = nullptr;
    QTimer* FadeTimer = nullptr;

    // The current file: the one the last successful Open read or Save As
    // wrote; empty for a new dictionary. Save writes here.
    QString OpenDialogFileName;
    // The file Save As chose last; offered again by the next Save As.
    QString SaveDialogFileName;

    void FormCreate();
    void FormClose(QCloseEvent* event);
    void FadeTimerTimer();

    void NewtemClick();
    void OpenItemClick();
    void SaveItemClick();
    void SaveAsItemClick();
    void ExitItemClick();
    void InsertItemClick();
    void DeleteItemClick();
    void AboutItemClick();
    void UndoItemClick();
    void RedoItemClick();
    void CopyItemClick();
    void PasteItemClick();

    void NewButtonClick();
    void OpenButtonClick();
    void SpeedButton3Click();
    void InsertButtonClick();
    void DeleteButtonClick();
    void ExitButtonClick();

    // Fills the grid from a dictionary file; on failure, or when the file is
    // no dictionary, reports it and leaves the grid as it was. True when the
    // grid was filled.
    bool OpenDict(const QString& FileName);
    // Writes the grid's rows to a dictionary file, replacing it atomically;
    // on failure reports it. True when the file was written.
    bool SaveDict(const QString& FileName, const QString& SecondLine, const QString& ThirdLineLeft,
                  const QString& ThirdLineRight);

    // The grid as rows and cells: row 0 is the header row, rows 1..RowCount()-1
    // the dictionary; column 0 the row numbers, 1 the word, 2 the translation.
    int RowCount() const;
    void SetRowCount(int n);
    QString Cells(int col, int row) const;
    void SetCells(int col, int row, const QString& text);
    // Grid row of the current cell; 1 while the grid has no dictionary row.
    int Row() const;
    void SetRow(int row);

    // Before the rows are thrown away: when they differ from what was last
    // opened or saved, asks whether to save them. True when the caller may
    // go on (saved, or not wanted); false keeps the rows (cancelled, or the
    // save failed).
    bool CheckUnsaved();
    // For an end where nobody can be asked (the session's, a signal): keeps
    // unsaved rows in a new file in the settings folder and reports where.
    // Returns that file, or "" when nothing was unsaved or the write failed.
    QString KeepUnsavedRows();
    bool Modified() const;
    // Fills cells from the current one with tab-separated lines of text.
    void PasteText(const QString& text);

    QString StatusText() const;
    void SetStatusText(const QString& text);

    static lexor::fade::State FadeState();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // A dictionary or a text file dropped on the editor opens as Open does.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The steps of building the window, in this order: the menu with its
    // commands, the tool bar, the grid in the centre, the status bar.
    void createMenu();
    void createToolBar();
    void createGrid();
    void createStatusBar();

    // What Open and a drop run once the user chose a file: a dictionary
    // becomes the current file; tab- or comma-separated text is imported
    // into a new, unsaved dictionary with no current file, so that Save
    // never writes over the text; anything else is refused with a message.
    void openChosenFile(const QString& name);
    // A file read, classified and decoded for opening.
    struct OpenedFile {
        lexor::dict::FileResult file;
        lexor::dict::FileKind kind = lexor::dict::FileKind::Other;
        lexor::dict::LoadResult load = lexor::dict::LoadResult::Ok;
        std::vector<lexor::dict::Row> rows;
        bool tableRead = false;
        lexor::dict::TableProblem problem;
    };
    // Reads and decodes a file to open off the window's thread (text is
    // parsed as a table when `importText`). False when cancelled or out of
    // memory: nothing is changed then. A failed read is reported here.
    bool readForOpen(const QString& name, bool importText, OpenedFile& opened);
    void showRows(std::vector<lexor::dict::Row> rows);
    void notADictionary(const QString& name);
    bool importTable(const QString& name, OpenedFile& opened);
    static QString droppedFile(const QMimeData* data);

    // The current file as this editor last read or wrote it, to notice
    // another program's writes.
    struct DiskState {
        bool exists = false;
        qint64 size = -1;
        QDateTime modified;
        QDateTime born;
        bool operator==(const DiskState&) const = default;
    };
    static DiskState diskStateOf(const QString& name);
    // Watches the current file from now on, as it is now on disk.
    void watchCurrentFile();
    void currentFileChanged(const QString& name);
    // Before Save writes the current file: true unless another program
    // changed it since and the user keeps that version.
    bool mayOverwriteCurrentFile();
    QFileSystemWatcher* watcher_ = nullptr;
    DiskState disk_;
    // The version on disk last offered for reloading, not to offer it twice.
    DiskState offered_;
    bool askingReload_ = false;
    // Runs `work` on a worker thread while this window's event loop goes on
    // with its input blocked; a progress dialog with a cancel shows when it
    // takes longer than half a second. `total` is what job.done counts up
    // to (0: unknown). False when the job ran out of memory (reported).
    struct FileJob;
    struct FileJobText {
        QString label;
        QString objectName;
        QString lastStepLabel;  // shown, with no cancel, once job.lastStep is set
    };
    bool runFileJob(const FileJobText& text, std::size_t total, FileJob& job, const std::function<void()>& work);
    // A file job is running: the rows are being read or replaced off the
    // window's thread.
    bool fileJob_ = false;

    void setCurrentCell(int modelRow, int column);
    // After a command changed the rows: the current cell back inside them.
    void keepCurrentCell(int modelRow, int column);
    // Undo or redo; what it changed is scrolled to, selected and named in
    // the status bar, since it may lie far from the current cell.
    void replayHistory(bool undo);
    int currentColumn() const;
    // Rows touched by the selection, or the current row (model rows).
    std::vector<int> selectedRows() const;
    void fitRowNumbers();
    bool centred_ = false;
    // The close question was answered; the fade-out may run to its end.
    bool closeAnswered_ = false;
    lexor::kit::Fader fader_;
};

extern TDict* Dict;
