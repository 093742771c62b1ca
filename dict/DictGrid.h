// The editor's grid. Rows stay UTF-8 bytes exactly as the file gave them, so
// that a cell nobody edited is saved back byte for byte, and converting to
// QString happens only for the cells on screen. One reset per load and fixed
// row heights keep the view quick with hundreds of thousands of rows.
#pragma once

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <string>
#include <vector>

#include "dict/core/dictcodec.h"

// Two columns (word, translation); model row i is the grid's row i + 1.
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
    // Replaces every row in one reset.
    void setRows(std::vector<lexor::dict::Row> rows);
    // Adds empty rows at the end or drops rows from the end.
    void resizeRows(int count);
    void insertEmptyRow(int row);
    void removeOneRow(int row);
    // column 0 is the word, 1 the translation; out of range gives "".
    const std::string& cell(int column, int row) const;
    void setCell(int column, int row, std::string text);

private:
    std::vector<lexor::dict::Row> rows_;
};

// Moving below the last row (Down, or Tab on its last cell) adds an empty row.
class DictGridView : public QTableView {
    Q_OBJECT
public:
    explicit DictGridView(QWidget* parent = nullptr);
    // Opens the cell editor on the current cell unless one is open already.
    void showEditor();

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
};

// Writes every keystroke through to the model, so that commands always see
// what the open cell editor shows.
class DictCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
};
