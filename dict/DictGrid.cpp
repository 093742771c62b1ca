/*
 * Holds the dictionary as an editable table of two columns, word and translation. The model keeps
 * the rows as UTF-8 strings and converts them to QString when a view asks. Changes to the number
 * of rows go between Qt's begin and end calls, which keep attached views and their indexes in
 * step. The view adds a row when the cursor moves past the end, and the delegate passes typed text
 * to the model while the editor is still open.
 */
#include "dict/DictGrid.h"

#include <QLineEdit>

#include <algorithm>
#include <climits>

using lexor::dict::Row;

namespace {

// Bytes that are not valid UTF-8 become replacement characters, so converting the result back need
// not give the same bytes.
QString fromUtf8(const std::string& s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Any column but 0 means the translation, so callers check the range first. The reference points
// into the row and lasts no longer than it.
const std::string& field(const Row& row, int column)
{
    return column == 0 ? row.word : row.translation;
}

}  // namespace

// --- DictGridModel ----------------------------------------------------------

DictGridModel::DictGridModel(QObject* parent) : QAbstractTableModel(parent) {}

int DictGridModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells of a flat table have no children.
    if (parent.isValid())
        return 0;
    return static_cast<int>(std::min<std::size_t>(rows_.size(), INT_MAX));
}

int DictGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant DictGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return fromUtf8(field(rows_[static_cast<std::size_t>(index.row())], index.column()));
}

bool DictGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    Row& row = rows_[static_cast<std::size_t>(index.row())];
    std::string& text = index.column() == 0 ? row.word : row.translation;
    // The comparison is made on the decoded form. A stored byte 0xFF shows as U+FFFD; if the
    // editor returns that same character, the texts match and the original byte stays. Storing it
    // would replace the byte with the three bytes of U+FFFD.
    const QString s = value.toString();
    // A cell editor commits what it shows even when nothing was typed; bytes
    // that are not valid UTF-8 must survive that.
    if (s == fromUtf8(text))
        return true;
    text = s.toStdString();
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

QVariant DictGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (role != Qt::DisplayRole)
            return {};
        return section == 0 ? QStringLiteral("Слово") : QStringLiteral("Перевод");
    }
    // Row headers count from 1 while sections count from 0.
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
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

// The reset makes views drop their current cell and selection, as old indexes mean nothing for the
// new rows.
void DictGridModel::setRows(std::vector<Row> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

// Qt wants the first and last row affected, both inclusive. Going from 3 rows to 5 announces 3 to
// 4 as inserted, and from 5 to 3 announces 3 to 4 as removed. A negative count empties the table,
// an equal one signals nothing, and shrinking discards the text of the cut rows.
void DictGridModel::resizeRows(int count)
{
    const int now = rowCount();
    count = std::max(count, 0);
    if (count > now) {
        beginInsertRows({}, now, count - 1);
        rows_.resize(static_cast<std::size_t>(count));
        endInsertRows();
    } else if (count < now) {
        beginRemoveRows({}, count, now - 1);
        rows_.resize(static_cast<std::size_t>(count));
        endRemoveRows();
    }
}

void DictGridModel::insertEmptyRow(int row)
{
    // A row equal to the row count is allowed and appends.
    row = std::clamp(row, 0, rowCount());
    beginInsertRows({}, row, row);
    rows_.insert(rows_.begin() + row, Row{});
    endInsertRows();
}

void DictGridModel::removeOneRow(int row)
{
    // Unlike an insertion, a bad row is ignored rather than clamped, since clamping would delete
    // some other row.
    if (row < 0 || row >= rowCount())
        return;
    beginRemoveRows({}, row, row);
    rows_.erase(rows_.begin() + row);
    endRemoveRows();
}

const std::string& DictGridModel::cell(int column, int row) const
{
    // Static, so that the returned reference outlives the call. A reference to a real cell stays
    // good only until the rows are next changed.
    static const std::string empty;
    if (row < 0 || row >= rowCount() || column < 0 || column > 1)
        return empty;
    return field(rows_[static_cast<std::size_t>(row)], column);
}

// Stores the bytes as given, with no trip through QString, and signals even when the text is the
// same, unlike setData.
void DictGridModel::setCell(int column, int row, std::string text)
{
    if (row < 0 || row >= rowCount() || column < 0 || column > 1)
        return;
    Row& r = rows_[static_cast<std::size_t>(row)];
    (column == 0 ? r.word : r.translation) = std::move(text);
    const QModelIndex i = index(row, column);
    emit dataChanged(i, i, {Qt::DisplayRole, Qt::EditRole});
}

// --- DictGridView -----------------------------------------------------------

DictGridView::DictGridView(QWidget* parent) : QTableView(parent) {}

void DictGridView::showEditor()
{
    const QModelIndex current = currentIndex();
    // AllEditTriggers opens the editor whatever triggers the view is set to. An editor already
    // open is left alone.
    if (isVisible() && current.isValid() && state() != EditingState)
        edit(current, AllEditTriggers, nullptr);
}

QModelIndex DictGridView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    auto* grid = qobject_cast<DictGridModel*>(model());
    const QModelIndex current = currentIndex();
    // Shift is left out so that extending a selection downwards adds no rows.
    if (grid && current.isValid() && current.row() == grid->rowCount() - 1
        && !(modifiers & Qt::ShiftModifier)) {
        const bool down = cursorAction == MoveDown;
        const bool nextFromLast = cursorAction == MoveNext && current.column() == grid->columnCount() - 1;
        if (down || nextFromLast) {
            // The row must exist before index() is asked for it, or the result would be invalid.
            // With 10 rows, MoveNext from row 9, column 1 makes an eleventh and lands on row 10,
            // column 0; MoveDown from the same cell lands on row 10, column 1.
            grid->resizeRows(grid->rowCount() + 1);
            return grid->index(current.row() + 1, down ? current.column() : 0);
        }
    }
    return QTableView::moveCursor(cursorAction, modifiers);
}

// --- DictCellDelegate -------------------------------------------------------

QWidget* DictCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    // Committing on each edit keeps the model current without waiting for the editor to close.
    // textEdited fires for the user's typing but not for setText, so a refresh of the editor from
    // the model cannot start a loop. The cast is needed because this method is const and the
    // signal is not.
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        auto* self = const_cast<DictCellDelegate*>(this);
        connect(line, &QLineEdit::textEdited, self, [self, line] { emit self->commitData(line); });
    }
    return editor;
}
