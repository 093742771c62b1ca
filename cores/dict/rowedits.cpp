/*
 * Applies row edits to a dictionary table, keeps them for undo and redo, and turns pasted text
 * into rows. applyStep overwrites each step with its own inverse, so an edit that has been applied
 * is already the edit that takes it back. EditHistory never touches the table: its caller takes an
 * edit, applies the steps in order, and hands the result back through undone or redone.
 * replayPlace reads those same inverted steps to tell which rows a replay affected. Pasted text
 * goes through parseCellBlock, then pastedRows, which yields plain rows for a step to carry.
 */
#include "dict/rowedits.h"

#include "dict/texttable.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace lexor::dict {

// A Remove carries no rows, so its size is in count; the other kinds leave count at 0 and are
// measured by their rows.
std::size_t stepRows(const RowStep& step) { return step.kind == RowStep::Kind::Remove ? step.count : step.rows.size(); }

// Positions and counts past the end are clamped, and the inverse records the clamped values. On 5
// rows, a Remove of 10 at 3 takes 2 rows and becomes an Insert of those 2 at 3.
void applyStep(std::vector<Row>& table, RowStep& step)
{
    switch (step.kind) {
    case RowStep::Kind::Insert: {
        const std::size_t at = std::min(step.at, table.size());
        const std::size_t n = step.rows.size();
        table.insert(table.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(step.rows.begin()),
                     std::make_move_iterator(step.rows.end()));
        step = removeStep(at, n);
        break;
    }
    case RowStep::Kind::Remove: {
        const std::size_t at = std::min(step.at, table.size());
        const std::size_t n = std::min(step.count, table.size() - at);
        const auto first = table.begin() + static_cast<std::ptrdiff_t>(at);
        const auto last = first + static_cast<std::ptrdiff_t>(n);
        // The rows must be moved out before the erase, since the inverse Insert needs them.
        std::vector<Row> taken(std::make_move_iterator(first), std::make_move_iterator(last));
        table.erase(first, last);
        step = insertStep(at, std::move(taken));
        break;
    }
    case RowStep::Kind::Replace: {
        const std::size_t at = std::min(step.at, table.size());
        const std::size_t n = std::min(step.rows.size(), table.size() - at);
        // swap_ranges needs as many table rows as step rows, so those that would land past the end
        // are dropped. After the swap the step holds the old rows and is its own inverse.
        step.rows.resize(n);
        std::swap_ranges(step.rows.begin(), step.rows.end(), table.begin() + static_cast<std::ptrdiff_t>(at));
        step.at = at;
        break;
    }
    }
}

RowStep insertStep(std::size_t at, std::vector<Row> rows) { return {RowStep::Kind::Insert, at, 0, std::move(rows)}; }

RowStep removeStep(std::size_t at, std::size_t count) { return {RowStep::Kind::Remove, at, count, {}}; }

RowStep replaceStep(std::size_t at, std::vector<Row> rows) { return {RowStep::Kind::Replace, at, 0, std::move(rows)}; }

// --- EditHistory ---------------------------------------------------------------

void EditHistory::done(RowEdit applied)
{
    // Inverses arrive in the order their steps ran, but must run last first: A then B is undone by
    // B' then A'.
    std::reverse(applied.begin(), applied.end());
    // The saved state lay among the redo edits: no way back to it now.
    if (saved_ > static_cast<long long>(undo_.size()))
        saved_ = -1;
    redo_.clear();
    undo_.push_back(std::move(applied));
    // Dropping the oldest edit moves every undo position down by one. With a depth of 3 and saved_
    // at 2, a fourth edit leaves saved_ at 1; a saved_ of 0 becomes -1, a size undo_ never has, so
    // modified() stays true until the next markSaved or clear.
    if (undo_.size() > depth_) {
        undo_.erase(undo_.begin());
        saved_ = saved_ > 0 ? saved_ - 1 : -1;
    }
}

RowEdit EditHistory::takeUndo()
{
    if (undo_.empty())
        return {};
    // The edit leaves the history here, so it is lost unless the caller passes it to undone after
    // applying it.
    RowEdit e = std::move(undo_.back());
    undo_.pop_back();
    return e;
}

void EditHistory::undone(RowEdit applied)
{
    std::reverse(applied.begin(), applied.end());
    redo_.push_back(std::move(applied));
}

RowEdit EditHistory::takeRedo()
{
    if (redo_.empty())
        return {};
    RowEdit e = std::move(redo_.back());
    redo_.pop_back();
    return e;
}

void EditHistory::redone(RowEdit applied)
{
    std::reverse(applied.begin(), applied.end());
    // No depth check is needed as long as takes and returns are paired: this only puts back an
    // edit that takeUndo had removed.
    undo_.push_back(std::move(applied));
}

void EditHistory::clear()
{
    undo_.clear();
    redo_.clear();
    // Matches the empty undo list, so the table as it stands now counts as saved.
    saved_ = 0;
}

void EditHistory::markSaved() { saved_ = static_cast<long long>(undo_.size()); }

// Compares positions in the history, not contents: retyping the old text by hand still counts as
// modified.
bool EditHistory::modified() const { return saved_ != static_cast<long long>(undo_.size()); }

// --- Where a replay went --------------------------------------------------------

ReplayPlace replayPlace(const RowEdit& applied, const std::vector<Row>& table)
{
    using Kind = ReplayPlace::Kind;
    // The steps are already inverted and the table is in its state after the replay, so a Remove
    // here means rows were inserted, and a Replace holds the old rows to compare with the new.
    ReplayPlace place;
    const auto replaced = [](const RowStep& s) { return s.kind == RowStep::Kind::Replace; };
    // A paste that grew the table also changed rows: those are what it did.
    // Otherwise the step left behind is the inverse of the one applied.
    if (std::any_of(applied.begin(), applied.end(), replaced))
        place.kind = Kind::Changed;
    else if (!applied.empty())
        place.kind = applied.front().kind == RowStep::Kind::Remove ? Kind::Inserted : Kind::Removed;
    for (const RowStep& s : applied) {
        std::size_t count = 0;
        switch (place.kind) {
        case Kind::Changed:
            if (!replaced(s) || s.at >= table.size())
                continue;
            count = std::min(s.rows.size(), table.size() - s.at);
            for (std::size_t i = 0; i < count; ++i) {
                place.word = place.word || s.rows[i].word != table[s.at + i].word;
                place.translation = place.translation || s.rows[i].translation != table[s.at + i].translation;
            }
            break;
        case Kind::Inserted:
            if (s.kind != RowStep::Kind::Remove)
                continue;
            count = s.count;
            break;
        case Kind::Removed:
            if (s.kind != RowStep::Kind::Insert)
                continue;
            count = s.rows.size();
            break;
        case Kind::None:
            break;
        }
        if (count > 0)
            place.spans.emplace_back(s.at, count);
    }
    // Neighbouring or overlapping spans become one.
    std::sort(place.spans.begin(), place.spans.end());
    std::vector<std::pair<std::size_t, std::size_t>> merged;
    // Spans are (first, count). (2,3) and (5,1) touch and give (2,4); (2,3) and (3,1) overlap and
    // stay (2,3), which is why the larger count is kept.
    for (const auto& [first, count] : place.spans) {
        if (!merged.empty() && first <= merged.back().first + merged.back().second)
            merged.back().second = std::max(merged.back().second, first + count - merged.back().first);
        else
            merged.emplace_back(first, count);
    }
    place.spans = std::move(merged);
    if (place.spans.empty())
        place.kind = Kind::None;
    return place;
}

// --- Clipboard ---------------------------------------------------------------

namespace {

// Splits at LF (a CR before it belongs to the break); one break at the very
// end ends the last line rather than starting an empty one.
std::vector<std::string_view> splitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t nl = text.find('\n', pos);
        const bool last = nl == std::string_view::npos;
        if (last)
            nl = text.size();
        std::string_view line = text.substr(pos, nl - pos);
        // A CR at the very end of the text, with no LF after it, stays in the line, and
        // parseCellBlock then refuses it.
        if (!last && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        pos = nl + 1;
    }
    return lines;
}

}  // namespace

bool isCellBlock(std::string_view text)
{
    // Without a tab, one line with a closing break is still plain text: "cat\n" is no block,
    // "cat\ndog" is.
    if (text.find('\t') != std::string_view::npos)
        return true;
    return splitLines(text).size() > 1;
}

PasteProblem parseCellBlock(std::string_view text, int column, CellBlock& block)
{
    using Kind = PasteProblem::Kind;
    block = {};
    // Empties the block on every refusal, so a caller never sees half of a paste.
    auto fail = [&](Kind kind, std::size_t line) {
        block = {};
        return PasteProblem{kind, line};
    };
    if (const std::size_t bad = invalidUtf8(text); bad != std::string_view::npos)
        return fail(Kind::NotUtf8, 1
                                       + static_cast<std::size_t>(std::count(
                                           text.begin(), text.begin() + static_cast<std::ptrdiff_t>(bad), '\n')));
    const std::vector<std::string_view> lines = splitLines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (line.find('\0') != std::string_view::npos)
            return fail(Kind::Nul, i + 1);
        if (line.find('\r') != std::string_view::npos)
            return fail(Kind::CarriageReturn, i + 1);
        // Only the first tab splits: "a\tb\tc" gives "a" and "b\tc". One line with a tab makes the
        // whole block two columns wide.
        const std::size_t tab = line.find('\t');
        std::vector<std::string> cells{std::string(line.substr(0, tab))};
        if (tab != std::string_view::npos) {
            cells.emplace_back(line.substr(tab + 1));
            block.width = 2;
        }
        if (column == 0 && cells[0].find('#') != std::string::npos)
            return fail(Kind::HashInWord, i + 1);
        block.lines.push_back(std::move(cells));
    }
    if (column != 0 && block.width == 2)
        return fail(Kind::TwoColumnsInTranslation, 1);
    return {};
}

std::vector<Row> pastedRows(const std::vector<Row>& current, const CellBlock& block, int column)
{
    std::vector<Row> out(block.lines.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Starts from the existing row so that the column not pasted into keeps its text; lines
        // beyond current start from empty rows.
        if (i < current.size())
            out[i] = current[i];
        const std::vector<std::string>& cells = block.lines[i];
        if (column != 0) {
            out[i].translation = cells[0];
            continue;
        }
        out[i].word = cells[0];
        // In a two-column block a line without a tab clears the translation, while a one-column
        // block leaves it alone.
        if (block.width == 2)
            out[i].translation = cells.size() > 1 ? cells[1] : std::string();
    }
    return out;
}

std::string cellText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\0')
            continue;
        // CR LF counts as one break: "a\r\nb" becomes "a b" with a single space.
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out += ' ';
            continue;
        }
        out += c;
    }
    return out;
}

}  // namespace lexor::dict
