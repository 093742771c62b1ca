// Edits of the editor's rows that can be undone and redone, and the
// clipboard's block of cells. Kept apart from the window so that the rules
// are tested without a display.
#pragma once

#include "dict/dictcodec.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lexor::dict {

// One change of the row table. Applying a step performs it and turns the
// step into its own inverse, so an undo history only has to keep the steps
// it applied: an Insert becomes a Remove of the same rows (which move into
// the table), a Remove becomes an Insert holding the rows taken out, and a
// Replace swaps its rows with the table's.
struct RowStep {
    enum class Kind { Insert, Remove, Replace };
    Kind kind = Kind::Replace;
    std::size_t at = 0;
    std::size_t count = 0;  // Remove: how many rows
    std::vector<Row> rows;  // Insert: the rows to add; Replace: the new rows
};

// Several steps done as one: applied in order, undone in reverse order.
using RowEdit = std::vector<RowStep>;

// Rows affected by a step, in the table as it is before the step is applied.
std::size_t stepRows(const RowStep& step);
void applyStep(std::vector<Row>& table, RowStep& step);

RowStep insertStep(std::size_t at, std::vector<Row> rows);
RowStep removeStep(std::size_t at, std::size_t count);
RowStep replaceStep(std::size_t at, std::vector<Row> rows);

// The undo and redo lists of one table, a fixed number of edits deep, and
// whether the table still holds what was last opened or saved.
class EditHistory {
public:
    explicit EditHistory(std::size_t depth = 100) : depth_(depth) {}

    // After an edit was applied: `applied` is what applyStep left of it
    // (its inverse). The redo list is dropped.
    void done(RowEdit applied);
    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    // The edit that undoes the last one; apply it, then hand what is left
    // of it to undone().
    RowEdit takeUndo();
    void undone(RowEdit applied);
    RowEdit takeRedo();
    void redone(RowEdit applied);

    // Forgets every edit; the table as it is now counts as saved.
    void clear();
    // The table as it is now was written to its file.
    void markSaved();
    // The table as it is now was never written anywhere (rows brought in
    // from elsewhere): it counts as modified until saved.
    void markUnsaved() { saved_ = -1; }
    bool modified() const;

private:
    std::size_t depth_;
    std::vector<RowEdit> undo_;
    std::vector<RowEdit> redo_;
    // Undo depth at which the table matches the file; -1 once no sequence of
    // undo or redo can lead back to it.
    long long saved_ = 0;
};

// Where an undo or redo changed the table, so that the editor can show it:
// what the replay did to the rows, and where, as row spans (first, count) in
// ascending order, positions in the table as it is now (for removed rows:
// where they were). `applied` is what applyStep left of the replayed edit,
// `table` the rows after it.
struct ReplayPlace {
    enum class Kind { None, Changed, Inserted, Removed };
    Kind kind = Kind::None;
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    // Changed: the columns whose text differs.
    bool word = false;
    bool translation = false;
};
ReplayPlace replayPlace(const RowEdit& applied, const std::vector<Row>& table);

// Cells that come from the clipboard: one vector per line, one or two cells
// per line. Text splits into lines at LF or CRLF (one line break at the end
// is dropped; empty lines in between stay, as empty cells, so a copied column
// keeps its rows) and each line at its first tab.
struct CellBlock {
    std::vector<std::vector<std::string>> lines;
    std::size_t width = 1;  // 2 when some line holds a tab
};

// True when pasting `text` fills cells rather than typing into one cell:
// it holds a tab or more than one line.
bool isCellBlock(std::string_view text);

// Why clipboard text cannot go into cells, and on which line.
struct PasteProblem {
    enum class Kind { None, NotUtf8, Nul, CarriageReturn, HashInWord, TwoColumnsInTranslation };
    Kind kind = Kind::None;
    std::size_t line = 0;  // 1-based
};

// Parses UTF-8 clipboard text into cells for pasting at `column` (0 word,
// 1 translation). Refused: text that is not UTF-8, a NUL byte, a carriage
// return inside a line, a '#' in a word, and two columns pasted into the
// translation column; `block` is then left empty.
PasteProblem parseCellBlock(std::string_view text, int column, CellBlock& block);

// The rows from `firstRow` on after pasting `block` at (firstRow, column):
// `current` holds the rows that are there now (fewer when the table must
// grow). A one-column block leaves the other column as it is; in a
// two-column block a line without a tab empties the translation.
std::vector<Row> pastedRows(const std::vector<Row>& current, const CellBlock& block, int column);

// Makes text safe for a cell: line breaks (CR, LF, CRLF) become one space
// each and NUL bytes go, since a dictionary line can hold neither.
std::string cellText(std::string_view text);

}  // namespace lexor::dict
