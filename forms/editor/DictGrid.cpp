/*
 * Shows a dictionary as a two-column table of words and translations that can be edited, undone
 * and redone. Changes to cells and rows are built as lists of steps and pass through edit(), which
 * applies them, records them in the history and signals the change; undo and redo replay recorded
 * steps through the same apply(). Loading a new set of rows bypasses this and empties the history.
 * The view adds rows as the user types or moves past the end, and reaches the open cell editor
 * through the delegate. That editor and its validator keep unfit text out of a cell and pass
 * multi-cell pastes and refusal messages on as signals.
 */
#include "editor/DictGrid.h"

#include "kit/ErrorReport.h"
#include "kit/Text.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <climits>

namespace dict = lexor::dict;
using dict::Row;
using dict::RowStep;

namespace {

// Column 0 is the word and any other number gives the translation, so callers check the column
// first. The result refers into `row` and lives no longer than it does.
const std::string& field(const Row& row, int column) { return column == 0 ? row.word : row.translation; }

// What the grid paints of a cell: its start, with an ellipsis when there is
// more. Only the bytes that can make up the shown characters are decoded.
QString shownText(const std::string& cell)
{
    // A character is at most 4 bytes and at least 1 byte.
    const std::size_t most = std::size_t(kLongestShownCell) * 4;
    // Decoding gives no more UTF-16 units than there are bytes, so a cell this short in bytes
    // needs no cutting.
    if (cell.size() <= std::size_t(kLongestShownCell))
        return lexor::kit::FromUtf8(cell);
    // If a two-byte letter fills bytes 11 and 12 and the cut falls on 12, byte 12 is a
    // continuation byte (10xxxxxx). The cut steps back to 11 and the letter is left out whole.
    std::size_t cut = std::min(cell.size(), most);
    // Not inside a character's bytes.
    while (cut < cell.size() && cut > 0 && (static_cast<unsigned char>(cell[cut]) & 0xC0) == 0x80)
        --cut;
    QString text = lexor::kit::FromUtf8(std::string_view(cell).substr(0, cut));
    // Text within the limit still gets the ellipsis when bytes of the cell were left undecoded.
    if (text.size() <= kLongestShownCell && cut == cell.size())
        return text;
    text.truncate(kLongestShownCell);
    // Nor inside a character of two UTF-16 units.
    if (!text.isEmpty() && text.back().isHighSurrogate())
        text.chop(1);
    return text + QChar(0x2026);
}

}  // namespace

// --- DictGridModel ----------------------------------------------------------

DictGridModel::DictGridModel(QObject* parent) : QAbstractTableModel(parent) {}

int DictGridModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: Qt asks for the children of a cell too, and there are none.
    if (parent.isValid())
        return 0;
    // Qt counts rows in int, so rows beyond INT_MAX would stay in memory but out of the table's
    // reach.
    return static_cast<int>(std::min<std::size_t>(rows_.size(), INT_MAX));
}

int DictGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant DictGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    // The row is not checked against rows_, so the index must come from the model's present state,
    // not from before a removal.
    const std::string& text = field(rows_[static_cast<std::size_t>(index.row())], index.column());
    // The view lays out and paints what it is given in full, also for a
    // cell of megabytes; the editor gets the whole cell.
    if (role == Qt::DisplayRole)
        return shownText(text);
    return lexor::kit::FromUtf8(text);
}

bool DictGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    const QString s = value.toString();
    // A cell editor commits what it shows even when nothing was typed; bytes
    // that are not valid UTF-8 must survive that, and no edit is recorded.
    if (s == data(index, Qt::EditRole).toString())
        return true;
    // setCell cleans the text with cellText and compares again, so a commit may still leave the
    // row and the history untouched.
    setCell(index.column(), index.row(), s.toStdString());
    return true;
}

QVariant DictGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (role != Qt::DisplayRole)
            return {};
        return section == 0 ? QStringLiteral("Слово") : QStringLiteral("Перевод");
    }
    // The vertical header counts from 1: row 0 is labelled 1.
    if (role == Qt::DisplayRole)
        return section + 1;
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

Qt::ItemFlags DictGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Overlong cells carry the editable flag as well; it is the delegate's createEditor that turns
    // them down.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

// Replaces the whole content and cannot be undone: the recorded steps hold positions in the old
// rows, so the history goes with them.
void DictGridModel::setRows(std::vector<Row> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    history_.clear();
    endResetModel();
    emit edited();
}

// Grows or shrinks at the end, as one undoable edit. From 5 rows, a count of 8 inserts 3 empty
// rows at position 5, and a count of 2 removes 3 rows from position 2. A negative count means 0,
// and an unchanged count records nothing.
void DictGridModel::resizeRows(int count)
{
    const std::size_t now = rows_.size();
    const auto wanted = static_cast<std::size_t>(std::max(count, 0));
    if (wanted > now)
        edit({dict::insertStep(now, std::vector<Row>(wanted - now))});
    else if (wanted < now)
        edit({dict::removeStep(wanted, now - wanted)});
}

void DictGridModel::insertEmptyRow(int row)
{
    // A row equal to rowCount() is allowed and appends.
    row = std::clamp(row, 0, rowCount());
    edit({dict::insertStep(static_cast<std::size_t>(row), std::vector<Row>(1))});
}

void DictGridModel::appendRow(Row row) { edit({dict::insertStep(rows_.size(), {std::move(row)})}); }

// Takes row numbers in any order, with duplicates or out of range. The removals form one edit, so
// a single undo covers them.
void DictGridModel::removeRows(std::vector<int> rows)
{
    // The search for runs below compares neighbours in the list, so it needs them sorted and
    // without duplicates.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(), [this](int r) { return r < 0 || r >= rowCount(); }),
               rows.end());
    // Runs of neighbouring rows, the lowest first, so that each removal
    // leaves the positions of the ones still to come alone.
    dict::RowEdit e;
    // Walks from the end of the list, so the highest run is removed first. Rows 1, 2 and 5 give
    // two steps: one row at 5, then two rows at 1. The other way round, removing 1 and 2 would
    // shift row 5 to 3 before its own step ran.
    for (std::size_t i = rows.size(); i > 0;) {
        std::size_t first = --i;
        while (first > 0 && rows[first - 1] == rows[first] - 1)
            --first;
        e.push_back(dict::removeStep(static_cast<std::size_t>(rows[first]), i - first + 1));
        i = first;
    }
    if (!e.empty())
        edit(std::move(e));
}

// Out-of-range positions give a shared empty string. Otherwise the reference points into rows_, so
// it must not be kept across a change of the rows.
const std::string& DictGridModel::cell(int column, int row) const
{
    static const std::string empty;
    if (row < 0 || row >= rowCount() || column < 0 || column > 1)
        return empty;
    return field(rows_[static_cast<std::size_t>(row)], column);
}

void DictGridModel::setCell(int column, int row, std::string text)
{
    if (row < 0 || row >= rowCount() || column < 0 || column > 1)
        return;
    Row r = rows_[static_cast<std::size_t>(row)];
    (column == 0 ? r.word : r.translation) = dict::cellText(text);
    // The comparison comes after cleaning, so text that differs just in what cellText takes out
    // leaves no undo step.
    if (r == rows_[static_cast<std::size_t>(row)])
        return;
    // The step carries the whole row, with the other column copied unchanged.
    edit({dict::replaceStep(static_cast<std::size_t>(row), {std::move(r)})});
}

void DictGridModel::paste(int row, int column, const dict::CellBlock& block)
{
    // A row equal to rowCount() is accepted: the block then starts right below the last row.
    if (row < 0 || row > rowCount() || block.lines.empty())
        return;
    const auto first = static_cast<std::size_t>(row);
    const std::size_t end = first + block.lines.size();
    dict::RowEdit e;
    // Missing rows are added as a first step of the same edit, so one undo takes back the whole
    // paste. With 4 rows, a block of 3 lines at row 3 ends at 6: two empty rows are inserted at 4,
    // then the replacement starts at 3.
    if (end > rows_.size())
        e.push_back(dict::insertStep(rows_.size(), std::vector<Row>(end - rows_.size())));
    // No step has been applied yet, so this copies just the rows that exist now: one row in the
    // example above.
    const std::vector<Row> current(rows_.begin() + static_cast<std::ptrdiff_t>(first),
                                   rows_.begin() + static_cast<std::ptrdiff_t>(std::min(end, rows_.size())));
    e.push_back(dict::replaceStep(first, dict::pastedRows(current, block, column)));
    edit(std::move(e));
}

// The common way in for recorded changes. The edit goes to the history after apply() has worked on
// it, and edited() comes last, when rows and history agree.
void DictGridModel::edit(dict::RowEdit e)
{
    apply(e);
    history_.done(std::move(e));
    emit edited();
}

dict::ReplayPlace DictGridModel::undo() { return replay(false); }

dict::ReplayPlace DictGridModel::redo() { return replay(true); }

// Takes an edit out of one side of the history, applies it and hands it to the other side. With
// nothing to replay it returns an empty place and emits no signal.
dict::ReplayPlace DictGridModel::replay(bool forward)
{
    if (!(forward ? history_.canRedo() : history_.canUndo()))
        return {};
    dict::RowEdit e = forward ? history_.takeRedo() : history_.takeUndo();
    apply(e);
    // Worked out from the rows as they are after the replay, and before the edit is moved away.
    dict::ReplayPlace place = dict::replayPlace(e, rows_);
    if (forward)
        history_.redone(std::move(e));
    else
        history_.undone(std::move(e));
    emit edited();
    return place;
}

// Carries out the steps in order and tells the attached views about each. Qt wants inserts and
// removals announced before rows_ changes and closed afterwards, and an empty range must not be
// announced, hence the checks of n.
void DictGridModel::apply(dict::RowEdit& e)
{
    for (RowStep& step : e) {
        // A position past the end counts as the end.
        const std::size_t at = std::min(step.at, rows_.size());
        const int first = static_cast<int>(at);
        switch (step.kind) {
        case RowStep::Kind::Insert: {
            const auto n = static_cast<int>(step.rows.size());
            if (n > 0)
                beginInsertRows({}, first, first + n - 1);
            dict::applyStep(rows_, step);
            if (n > 0)
                endInsertRows();
            break;
        }
        case RowStep::Kind::Remove: {
            // Counted before the rows go, and limited to those present: removing 5 rows at 3 from
            // a table of 6 announces rows 3 to 5.
            const auto n = static_cast<int>(std::min(step.count, rows_.size() - at));
            if (n > 0)
                beginRemoveRows({}, first, first + n - 1);
            dict::applyStep(rows_, step);
            if (n > 0)
                endRemoveRows();
            break;
        }
        case RowStep::Kind::Replace: {
            // The number of rows stays the same here, so the views need to hear only which cells
            // to read again.
            const auto n = static_cast<int>(std::min(step.rows.size(), rows_.size() - at));
            dict::applyStep(rows_, step);
            if (n > 0)
                emit dataChanged(index(first, 0), index(first + n - 1, 1), {Qt::DisplayRole, Qt::EditRole});
            break;
        }
        }
    }
}

// --- DictGridView -----------------------------------------------------------

DictGridView::DictGridView(QWidget* parent) : QTableView(parent) {}

void DictGridView::showEditor()
{
    const QModelIndex current = currentIndex();
    // AllEditTriggers makes Qt open the editor whatever edit triggers the view has set. The
    // delegate may still refuse, so callers check cellEditor() afterwards.
    if (isVisible() && current.isValid() && state() != EditingState)
        edit(current, AllEditTriggers, nullptr);
}

QLineEdit* DictGridView::cellEditor() const
{
    auto* delegate = qobject_cast<DictCellDelegate*>(itemDelegate());
    return delegate ? delegate->openEditor() : nullptr;
}

// Writes the editor's text to the model and leaves the editor open; finishEditing also closes it.
void DictGridView::commitEditor()
{
    if (QLineEdit* editor = cellEditor())
        commitData(editor);
}

void DictGridView::finishEditing()
{
    if (QLineEdit* editor = cellEditor()) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void DictGridView::keyPressEvent(QKeyEvent* event)
{
    auto* grid = qobject_cast<DictGridModel*>(model());
    const Qt::KeyboardModifiers commandKeys = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    const QString text = event->text();
    // With an empty table, or after a click below the last row, a printable key starts a new row
    // with that character as its word. Shift is not among the command keys, so capitals work too.
    if (grid && (grid->rowCount() == 0 || belowLastRow_) && !text.isEmpty() && text.front().isPrint()
        && !(event->modifiers() & commandKeys)) {
        belowLastRow_ = false;
        // What an open cell holds is its own edit, before the new row.
        commitEditor();
        // A word cannot hold a '#': the row starts empty, and its editor
        // refuses the key and says why.
        const bool refused = text.contains(QLatin1Char('#'));
        grid->appendRow({refused ? std::string() : text.toStdString(), {}});
        selectionModel()->setCurrentIndex(grid->index(grid->rowCount() - 1, 0), QItemSelectionModel::ClearAndSelect);
        showEditor();
        // No editor opens while the view is hidden; the new row stays all the same.
        if (QLineEdit* editor = cellEditor()) {
            editor->setFocus();
            // Typing goes on after the key, not over it.
            editor->deselect();
            editor->end(false);
            if (refused)
                QCoreApplication::sendEvent(editor, event);
        }
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void DictGridView::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const int rows = model() ? model()->rowCount() : 0;
    // The lower edge of the last row in viewport coordinates, so scrolling is included. With three
    // 30-pixel rows, unscrolled, it is 60 + 30 = 90, and a click at y = 100 counts as below. The
    // height matters because a click to the right of the columns hits no cell either.
    const int bottom = rows > 0 ? rowViewportPosition(rows - 1) + rowHeight(rows - 1) : 0;
    belowLastRow_ = !indexAt(at).isValid() && at.y() >= bottom;
    QTableView::mousePressEvent(event);
}

void DictGridView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // Once another cell becomes current, typing belongs to that cell and must not start a new row.
    belowLastRow_ = false;
    QTableView::currentChanged(current, previous);
}

QModelIndex DictGridView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    auto* grid = qobject_cast<DictGridModel*>(model());
    const QModelIndex current = currentIndex();
    if (grid && current.isValid() && current.row() == grid->rowCount() - 1 && !(modifiers & Qt::ShiftModifier)) {
        const bool down = cursorAction == MoveDown;
        const bool nextFromLast = cursorAction == MoveNext && current.column() == grid->columnCount() - 1;
        // Down from the last row keeps the column, while Tab from its translation goes to the word
        // of the new row. Shift is left out above, as it extends the selection. The row is added
        // through resizeRows, so undo can remove it.
        if (down || nextFromLast) {
            grid->resizeRows(grid->rowCount() + 1);
            return grid->index(current.row() + 1, down ? current.column() : 0);
        }
    }
    return QTableView::moveCursor(cursorAction, modifiers);
}

void DictGridView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // The old editor has to be closed first: showEditor does nothing while the view is still in
    // its editing state.
    QTableView::closeEditor(editor, hint);
    // Escape gives the cell its text back; the editor stays shown, as it
    // does on every other cell.
    if (hint == QAbstractItemDelegate::RevertModelCache)
        QTimer::singleShot(0, this, [this] { showEditor(); });
}

// --- DictCellValidator --------------------------------------------------------

QValidator::State DictCellValidator::validate(QString& input, int& pos) const
{
    if (word_ && input.contains(QLatin1Char('#'))) {
        emit refused(QStringLiteral("Слово не может содержать «#»: в словаре этот знак отделяет перевод."));
        // Invalid makes the line edit keep its previous text, so the whole change is dropped, not
        // just the '#'.
        return Invalid;
    }
    const auto unsafe = [](QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n') || c.isNull(); };
    if (std::none_of(input.cbegin(), input.cend(), unsafe))
        return Acceptable;
    const auto clean = [](const QString& s) { return QString::fromStdString(lexor::dict::cellText(s.toStdString())); };
    // The halves before and after the cursor are cleaned apart, so the cursor keeps its place in
    // the text. If cleaning shortens the first half from 10 characters to 9, the position becomes
    // 9.
    const QString before = clean(input.left(pos));
    input = before + clean(input.mid(pos));
    pos = static_cast<int>(before.size());
    return Acceptable;
}

// --- DictCellEdit ---------------------------------------------------------------

namespace {

// Ctrl+Y, which the grid's Redo item also answers to.
bool isCtrlY(const QKeyEvent* key)
{
    // The modifiers must be Ctrl alone, so Ctrl+Shift+Y does not match; the keypad flag is
    // disregarded.
    return key->key() == Qt::Key_Y && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

}  // namespace

bool DictCellEdit::severalCellsSelected() const
{
    // An item view's editor is a child of the viewport, and the viewport a child of the view.
    // Outside such a view the answer is false.
    const QWidget* viewport = parentWidget();
    const auto* view = qobject_cast<const QAbstractItemView*>(viewport ? viewport->parentWidget() : nullptr);
    return view && view->selectionModel() && view->selectionModel()->selectedIndexes().size() > 1;
}

bool DictCellEdit::event(QEvent* e)
{
    // Qt asks this before it fires a shortcut. Accepting turns the key into an ordinary key press
    // for the cell; ignoring lets the grid's command run. Returning true in both cases keeps
    // QLineEdit from deciding otherwise.
    if (e->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(e);
        // Inside a cell Ctrl+Y is the cell's redo, as Ctrl+Shift+Z is.
        const bool redo = key->matches(QKeySequence::Redo) || isCtrlY(key);
        // Left to the grid's own commands when the cell has nothing to give.
        if ((key->matches(QKeySequence::Undo) && !isUndoAvailable()) || (redo && !isRedoAvailable())
            || (key->matches(QKeySequence::Copy) && (!hasSelectedText() || severalCellsSelected()))) {
            e->ignore();
            return true;
        }
        if (redo) {
            e->accept();
            return true;
        }
    }
    return QLineEdit::event(e);
}

void DictCellEdit::dragEnterEvent(QDragEnterEvent* e)
{
    const QMimeData* data = e->mimeData();
    // A dragged local file is left to the widgets around the cell, instead of its address being
    // dropped in as text.
    if (data && data->hasUrls() && !data->urls().isEmpty() && data->urls().front().isLocalFile()) {
        e->ignore();
        return;
    }
    QLineEdit::dragEnterEvent(e);
}

void DictCellEdit::keyPressEvent(QKeyEvent* e)
{
    if (isCtrlY(e)) {
        if (isRedoAvailable())
            redo();
        // Accepted even with nothing to redo, so the key does not travel on to the parent widget.
        e->accept();
        return;
    }
    if (e->matches(QKeySequence::Paste) && !isReadOnly()) {
        pasteClipboard();
        e->accept();
        return;
    }
    // A full cell takes no more keys; say why instead of ignoring them.
    const QString typed = e->text();
    const Qt::KeyboardModifiers commandKeys = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    // Selected text would be replaced by the key, which makes room, so no message is due then. The
    // key still goes to QLineEdit, which enforces the limit itself.
    if (!typed.isEmpty() && typed.front().isPrint() && !(e->modifiers() & commandKeys) && !hasSelectedText()
        && !isReadOnly() && text().size() + typed.size() > maxLength())
        emit refused(QStringLiteral("Ячейка в таблице правится до %1 знаков.").arg(maxLength()));
    QLineEdit::keyPressEvent(e);
}

void DictCellEdit::pasteClipboard()
{
    QString text = QGuiApplication::clipboard()->text();
    // Text for several cells is not inserted here: it goes out as a signal through the delegate,
    // to be pasted into the table.
    if (lexor::dict::isCellBlock(text.toStdString())) {
        emit blockPasted(text);
        return;
    }
    // A copied line often brings its line break along.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(text.endsWith(QLatin1String("\r\n")) ? 2 : 1);
    // The cell's own text stays whole; what does not fit of the paste is
    // left out, and the status bar says how much.
    const qsizetype room = std::max<qsizetype>(maxLength() - (this->text().size() - selectedText().size()), 0);
    // Selected text counts as free room, since the paste replaces it. With a limit of 100 and 90
    // characters of which 5 are selected, room is 100 - (90 - 5) = 15, so a paste of 20 is cut to
    // 15.
    if (text.size() > room) {
        qsizetype fits = room;
        if (fits > 0 && text[fits - 1].isHighSurrogate())
            --fits;
        emit refused(fits == 0
                         ? QStringLiteral("Не вставлено: ячейка в таблице правится до %1 знаков.").arg(maxLength())
                         : QStringLiteral("Вставлено знаков: %1 из %2 — ячейка в таблице правится до %3 знаков.")
                               .arg(fits)
                               .arg(text.size())
                               .arg(maxLength()));
        if (fits == 0)
            return;
        text.truncate(fits);
    }
    // insert() replaces the selection and runs the validator, so a '#' pasted into a word leaves
    // the cell as it was.
    insert(text);
}

void DictCellEdit::contextMenuEvent(QContextMenuEvent* e)
{
    QMenu* menu = createStandardContextMenu();
    if (!menu)
        return;
    // popup() returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The menu's paste item is the one connected to QLineEdit::paste (by
    // name or by function, as Qt versions differ).
    for (QAction* item : menu->actions()) {
        // disconnect() returns true just when the connection existed, so it both finds the paste
        // item and detaches it from QLineEdit's own paste.
        if (disconnect(item, &QAction::triggered, this, &QLineEdit::paste)
            || disconnect(item, SIGNAL(triggered()), this, SLOT(paste()))) {
            connect(item, &QAction::triggered, this, [this] { lexor::kit::Guarded([this] { pasteClipboard(); }); });
            break;
        }
    }
    menu->popup(e->globalPos());
}

// --- DictCellDelegate -------------------------------------------------------

QWidget* DictCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    if (index.data(Qt::EditRole).toString().size() > kLongestEditedCell) {
        emit refused(QStringLiteral("Ячейка длиннее %1 знаков, в таблице она не правится: ее можно скопировать, "
                                    "заменить вставкой или удалить вместе со строкой.")
                         .arg(kLongestEditedCell));
        return nullptr;
    }
    auto* editor = new DictCellEdit(parent);
    editor->setFrame(false);
    // Typing stops at the limit; a longer cell never reaches an editor, so
    // none is cut on its way in (Qt's default limit of 32,767 would).
    editor->setMaxLength(kLongestEditedCell);
    // The editor owns the validator, which goes away with it. The flag marks the word column,
    // where '#' is refused.
    auto* validator = new DictCellValidator(index.column() == 0, editor);
    editor->setValidator(validator);
    connect(validator, &DictCellValidator::refused, this, &DictCellDelegate::refused);
    connect(editor, &DictCellEdit::blockPasted, this, &DictCellDelegate::blockPasted);
    connect(editor, &DictCellEdit::refused, this, &DictCellDelegate::refused);
    // Remembered so that the view's cellEditor() can find the editor to commit or close it.
    open_ = editor;
    return editor;
}

void DictCellDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    // Forgets the pointer before the editor is destroyed, and leaves it alone if it already
    // belongs to another editor.
    if (open_ == editor)
        open_ = nullptr;
    QStyledItemDelegate::destroyEditor(editor, index);
}

void DictCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    const QString text = index.data(Qt::EditRole).toString();
    // A commit that leaves the editor open brings the cell's text back here. Setting the same text
    // again would clear the editor's undo history and move its cursor.
    if (line->text() != text)
        line->setText(text);
}

bool DictCellDelegate::eventFilter(QObject* object, QEvent* event)
{
    auto* editor = qobject_cast<QWidget*>(object);
    // The editor stays open when a dialog, a menu or another window takes
    // the focus: closed, it would come back with its text selected and the
    // next key would replace the whole cell. Commands commit it themselves.
    if (editor && event->type() == QEvent::FocusOut)
        return false;
    if (editor && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        // Enter on the keypad carries the keypad flag, removed above so that both keys match. With
        // another modifier the key goes to Qt's own handling.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
            // Enter commits and moves on, as Tab does.
            emit commitData(editor);
            // EditNextItem makes the view call moveCursor with MoveNext, so Enter in the last cell
            // adds a row as well.
            emit closeEditor(editor, QAbstractItemDelegate::EditNextItem);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}
