// The editor's grid. Rows stay UTF-8 bytes exactly as the file gave them, so
// that a cell nobody edited is saved back byte for byte, and converting to
// QString happens only for the cells on screen. One reset per load and one
// height for all rows keep the view quick with hundreds of thousands of rows.
#pragma once

#include <QAbstractTableModel>
#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QValidator>
#include <string>
#include <vector>

#include "dict/dictcodec.h"
#include "dict/rowedits.h"

// The longest cell the cell editor opens on, in characters. A line edit lays
// its whole text out again at every key (4 ms per thousand characters on a
// common machine); longer cells stay whole in the rows and are copied,
// pasted over or deleted with their row, but not typed into.
inline constexpr int kLongestEditedCell = 16384;
// The most of a cell the grid paints and measures, in characters; a longer
// cell shows its start and an ellipsis. Far wider than any column, and laid
// out in about a millisecond, where a cell of megabytes took seconds.
inline constexpr int kLongestShownCell = 1000;

// Two columns (word, translation); model row i is the grid's row i + 1.
// Every change goes through edit(), so that it can be undone.
class DictGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DictGridModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const std::vector<lexor::dict::Row>& rows() const { return rows_; }
    // Replaces every row in one reset and forgets the edit history: the rows
    // now count as the file's.
    void setRows(std::vector<lexor::dict::Row> rows);
    // Adds empty rows at the end or drops rows from the end.
    void resizeRows(int count);
    void insertEmptyRow(int row);
    // Adds a row at the end as one edit.
    void appendRow(lexor::dict::Row row);
    // Removes the given rows (any order) as one edit.
    void removeRows(std::vector<int> rows);
    // column 0 is the word, 1 the translation; out of range gives "".
    const std::string& cell(int column, int row) const;
    void setCell(int column, int row, std::string text);
    // Fills cells from (row, column) down, adding rows as needed.
    void paste(int row, int column, const lexor::dict::CellBlock& block);

    void edit(lexor::dict::RowEdit e);
    bool canUndo() const { return history_.canUndo(); }
    bool canRedo() const { return history_.canRedo(); }
    // One step back or forth; says where the rows changed.
    lexor::dict::ReplayPlace undo();
    lexor::dict::ReplayPlace redo();
    // The rows differ from what was last opened or saved.
    bool isModified() const { return history_.modified(); }
    void markSaved() { history_.markSaved(); }
    // The rows were never saved (brought in from elsewhere).
    void markUnsaved() { history_.markUnsaved(); }

signals:
    // After every edit, undo or redo.
    void edited();

private:
    void apply(lexor::dict::RowEdit& e);
    // One step back (undo) or forth (redo) in the history.
    lexor::dict::ReplayPlace replay(bool forward);

    std::vector<lexor::dict::Row> rows_;
    lexor::dict::EditHistory history_;
};

// Moving below the last row (Down, Tab or Enter on its last cell) adds an
// empty row.
class DictGridView : public QTableView {
    Q_OBJECT
public:
    explicit DictGridView(QWidget* parent = nullptr);
    // Opens the cell editor on the current cell unless one is open already.
    void showEditor();
    // Writes what the open cell editor holds into the rows; the editor stays.
    void commitEditor();
    // Commits the open cell editor and closes it, before a command changes
    // the rows under it.
    void finishEditing();
    // The open cell editor, if any.
    QLineEdit* cellEditor() const;

protected:
    // The first key typed into a grid without rows, or after a click below
    // the last row, starts a row at the end with that key in its word.
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    // Keys on a cell without an editor (a long one) find nothing: a search
    // through every row would hold a large dictionary.
    void keyboardSearch(const QString&) override {}
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    // The last click went to the empty space below the rows: the grid has
    // the focus, but no cell to type into.
    bool belowLastRow_ = false;
};

// Keeps out of a cell what a dictionary line cannot hold: line breaks become
// spaces and NUL goes; a '#' in a word is refused, since the first '#' of a
// line ends the word.
class DictCellValidator : public QValidator {
    Q_OBJECT
public:
    DictCellValidator(bool word, QObject* parent) : QValidator(parent), word_(word) {}
    State validate(QString& input, int& pos) const override;

signals:
    void refused(const QString& why) const;

private:
    bool word_;
};

// The cell editor: a line edit whose undo and copy shortcuts fall through to
// the grid when the cell has nothing to undo or no selected text, and whose
// paste of several lines or cells goes to the grid.
class DictCellEdit : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

signals:
    // A paste that fills cells rather than this one.
    void blockPasted(const QString& text);
    // Typing or a paste met the length limit.
    void refused(const QString& why);

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    // The menu's paste is the same as Ctrl+V.
    void contextMenuEvent(QContextMenuEvent* e) override;
    // A dropped file goes to the window, which opens it; dropped text stays.
    void dragEnterEvent(QDragEnterEvent* e) override;

private:
    // One line goes in at the cursor, as much of it as the limit leaves
    // room for; several lines or cells go to the grid.
    void pasteClipboard();
    // More than one cell of the grid is selected: copying takes them all.
    bool severalCellsSelected() const;
};

// Creates DictCellEdit editors; Enter commits and moves on like Tab.
class DictCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    // Leaves an editor that already shows the cell's text alone, so that a
    // commit while it stays open keeps its cursor and its undo steps.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    QLineEdit* openEditor() const { return open_; }

signals:
    void refused(const QString& why) const;
    void blockPasted(const QString& text) const;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    mutable QPointer<QLineEdit> open_;
};
