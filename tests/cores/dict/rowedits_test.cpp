/*
 * Drives the edit, undo and redo of a two-column table, and the parsing of pasted text into cells,
 * by comparing tables written as short strings. An edit is a list of steps: the helpers apply each
 * step to the table, then hand the list to the history, which gives it back for undo or redo.
 * Taking an edit, applying it and returning it must follow in that order, since the table and the
 * history know nothing of each other and stay in step only through these calls. The later tests
 * turn clipboard-like text into a block and then into replacement rows.
 */
#include "dict/rowedits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace lexor::dict;

namespace {

// "a/A b/B" <-> rows {a,A},{b,B}
std::vector<Row> rows(const std::string& text)
{
    // A cell without a slash becomes a row with an empty translation, and "/ /" gives two wholly
    // empty rows. A space at the very end adds no row, because the loop stops once pos reaches the
    // size.
    std::vector<Row> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t sp = text.find(' ', pos);
        if (sp == std::string::npos)
            sp = text.size();
        const std::string cell = text.substr(pos, sp - pos);
        const std::size_t slash = cell.find('/');
        out.push_back({cell.substr(0, slash), slash == std::string::npos ? "" : cell.substr(slash + 1)});
        pos = sp + 1;
    }
    return out;
}

std::string text(const std::vector<Row>& table)
{
    // An empty translation still prints its slash, so a row {q, ""} reads "q/" and an empty row
    // reads "/".
    std::string out;
    for (const Row& r : table)
        out += (out.empty() ? "" : " ") + r.word + "/" + r.translation;
    return out;
}

// Applies an edit to the table and records it, as the editor does.
void edit(std::vector<Row>& table, EditHistory& history, RowEdit e)
{
    // Steps are bound by reference because the history must receive them as applyStep left them.
    // Undo and redo run this same forward loop and invert nothing themselves, so the reversal has
    // to come from applyStep or the history.
    for (RowStep& s : e)
        applyStep(table, s);
    history.done(std::move(e));
}

void undo(std::vector<Row>& table, EditHistory& history)
{
    RowEdit e = history.takeUndo();
    for (RowStep& s : e)
        applyStep(table, s);
    history.undone(std::move(e));
}

void redo(std::vector<Row>& table, EditHistory& history)
{
    RowEdit e = history.takeRedo();
    for (RowStep& s : e)
        applyStep(table, s);
    history.redone(std::move(e));
}

}  // namespace

TEST(RowEdits, EveryStepUndoesAndRedoesExactly)
{
    struct Case {
        const char* name;
        RowEdit edit;
        const char* after;
    };
    // Each step's index refers to the table as the steps before it left it. Removing from the
    // bottom up takes c at 2, then a at 0; the other way round, index 2 would lie past the two
    // rows left. In the last case the insert makes five rows, so the replace at 2 can overwrite c
    // and the two empty ones.
    const std::vector<Case> cases = {
        {"insert in the middle", {insertStep(1, rows("x/X y/Y"))}, "a/A x/X y/Y b/B c/C"},
        {"insert at the end", {insertStep(3, rows("x/X"))}, "a/A b/B c/C x/X"},
        {"remove two", {removeStep(0, 2)}, "c/C"},
        {"replace one cell's row", {replaceStep(1, rows("b/changed"))}, "a/A b/changed c/C"},
        {"ranges removed from the bottom up", {removeStep(2, 1), removeStep(0, 1)}, "b/B"},
        {"grow, then fill", {insertStep(3, rows("/ /")), replaceStep(2, rows("p/P q/Q r/R"))}, "a/A b/B p/P q/Q r/R"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Row> table = rows("a/A b/B c/C");
        EditHistory history;
        edit(table, history, c.edit);
        EXPECT_EQ(text(table), c.after);
        undo(table, history);
        EXPECT_EQ(text(table), "a/A b/B c/C");
        EXPECT_FALSE(history.canUndo());
        redo(table, history);
        EXPECT_EQ(text(table), c.after);
        // The second undo shows that a redone edit goes back to the history in a state that can be
        // undone again.
        undo(table, history);
        EXPECT_EQ(text(table), "a/A b/B c/C");
    }
}

TEST(RowEdits, UntouchedBytesSurviveUndo)
{
    // These bytes are not valid UTF-8, so any conversion to text and back on the way through the
    // history would alter them. The rows are compared directly for the same reason.
    std::vector<Row> table = {{"\xff\xfe", "\xd0"}, {"ok", "x"}};
    EditHistory history;
    edit(table, history, {replaceStep(1, rows("new/y"))});
    edit(table, history, {removeStep(0, 1)});
    undo(table, history);
    undo(table, history);
    EXPECT_EQ(table, (std::vector<Row>{{"\xff\xfe", "\xd0"}, {"ok", "x"}}));
}

TEST(EditHistory, ModifiedFollowsTheSavedState)
{
    std::vector<Row> table = rows("a/A");
    EditHistory history;
    EXPECT_FALSE(history.modified());
    edit(table, history, {replaceStep(0, rows("b/A"))});
    EXPECT_TRUE(history.modified());
    undo(table, history);
    EXPECT_FALSE(history.modified()) << "back where the file was";
    redo(table, history);
    history.markSaved();
    EXPECT_FALSE(history.modified());
    undo(table, history);
    EXPECT_TRUE(history.modified()) << "undone past the save";
    // A new edit drops the redo list, and with it the way back to the save.
    edit(table, history, {replaceStep(0, rows("c/A"))});
    // One edit is done, just as at the save, but the row is now c/A and the saved one was b/A.
    // Comparing the number of edits alone would wrongly report no change.
    EXPECT_TRUE(history.modified());
    undo(table, history);
    EXPECT_TRUE(history.modified());
}

TEST(EditHistory, KeepsALimitedNumberOfEdits)
{
    std::vector<Row> table = rows("0/");
    // With room for three edits, the five replacements leave 3, 4 and 5 undoable, so undoing goes
    // 5, 4, 3, 2 and stops short of the opening row 0.
    EditHistory history(3);
    for (int i = 1; i <= 5; ++i)
        edit(table, history, {replaceStep(0, rows(std::to_string(i) + "/"))});
    int undone = 0;
    while (history.canUndo()) {
        undo(table, history);
        ++undone;
    }
    EXPECT_EQ(undone, 3);
    EXPECT_EQ(text(table), "2/");
    EXPECT_TRUE(history.modified()) << "the opened state fell off the list";
}

// The undo or redo of an edit says which rows it changed, inserted or
// removed, as the table stands after it.
TEST(ReplayPlace, NamesTheRowsAReplayTouched)
{
    using Kind = ReplayPlace::Kind;
    using Spans = std::vector<std::pair<std::size_t, std::size_t>>;
    // Spans are {first row, count} in ascending order; the two flags tell which columns a change
    // touched and stay false for inserted or removed rows.
    struct Place {
        Kind kind;
        Spans spans;
        bool word = false;
        bool translation = false;
    };
    struct Case {
        const char* name;
        RowEdit edit;
        Place undone;
        Place redone;
    };
    // Removed spans use the numbering from before the removal: taking e, then b and c, leaves two
    // rows, yet the redo reports {1,2} and {4,1}. The growing paste counts as a change both ways:
    // redo covers rows 4 to 6, while undo names just row 4, since the two added rows are gone.
    const std::vector<Case> cases = {
        {"a translation changed",
         {replaceStep(4, rows("e/changed"))},
         {Kind::Changed, {{4, 1}}, false, true},
         {Kind::Changed, {{4, 1}}, false, true}},
        {"a word changed",
         {replaceStep(0, rows("x/A"))},
         {Kind::Changed, {{0, 1}}, true},
         {Kind::Changed, {{0, 1}}, true}},
        {"two rows inserted", {insertStep(1, rows("x/X y/Y"))}, {Kind::Removed, {{1, 2}}}, {Kind::Inserted, {{1, 2}}}},
        {"rows removed in two runs",
         {removeStep(4, 1), removeStep(1, 2)},
         {Kind::Inserted, {{1, 2}, {4, 1}}},
         {Kind::Removed, {{1, 2}, {4, 1}}}},
        {"neighbouring runs are one span",
         {removeStep(3, 1), removeStep(1, 2)},
         {Kind::Inserted, {{1, 3}}},
         {Kind::Removed, {{1, 3}}}},
        {"a paste that grew the table",
         {insertStep(5, rows("/ /")), replaceStep(4, rows("p/P q/Q r/R"))},
         {Kind::Changed, {{4, 1}}, true, true},
         {Kind::Changed, {{4, 3}}, true, true}},
    };
    const auto expect = [](const ReplayPlace& got, const Place& want) {
        EXPECT_EQ(got.kind, want.kind);
        EXPECT_EQ(got.spans, want.spans);
        EXPECT_EQ(got.word, want.word);
        EXPECT_EQ(got.translation, want.translation);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Row> table = rows("a/A b/B c/C d/D e/E");
        EditHistory history;
        edit(table, history, c.edit);
        // The undo and redo are spelled out here because replayPlace needs the steps after they
        // were applied, together with the resulting table, and the helpers above give the edit
        // away to the history.
        RowEdit e = history.takeUndo();
        for (RowStep& s : e)
            applyStep(table, s);
        {
            SCOPED_TRACE("undo");
            expect(replayPlace(e, table), c.undone);
        }
        history.undone(std::move(e));
        e = history.takeRedo();
        for (RowStep& s : e)
            applyStep(table, s);
        SCOPED_TRACE("redo");
        expect(replayPlace(e, table), c.redone);
    }
    EXPECT_EQ(replayPlace({}, rows("a/A")).kind, Kind::None) << "nothing replayed";
}

TEST(CellBlock, ParsesLinesAndColumns)
{
    struct Case {
        const char* name;
        std::string text;
        int column;
        std::vector<std::vector<std::string>> lines;
        std::size_t width;
    };
    // Column 0 means pasting into words and 1 into translations. A line break at the end adds no
    // line, and a line keeps just the cells it has: "dog" holds one although the block is two
    // wide.
    const std::vector<Case> cases = {
        {"a column of words", "a\nb\n", 0, {{"a"}, {"b"}}, 1},
        {"CRLF, an empty line kept", "a\r\n\r\nc", 0, {{"a"}, {""}, {"c"}}, 1},
        {"word and translation", "cat\tкошка\ndog\n", 0, {{"cat", "кошка"}, {"dog"}}, 2},
        {"tabs after the first stay", "a\tb\tc\n", 0, {{"a", "b\tc"}}, 2},
        {"'#' in a translation column", "C#\nx#y", 1, {{"C#"}, {"x#y"}}, 1},
        {"BOM-less Cyrillic", "слово", 0, {{"слово"}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CellBlock block;
        ASSERT_EQ(parseCellBlock(c.text, c.column, block).kind, PasteProblem::Kind::None);
        EXPECT_EQ(block.lines, c.lines);
        EXPECT_EQ(block.width, c.width);
    }
}

TEST(CellBlock, RefusesWhatAFileCannotHold)
{
    using Kind = PasteProblem::Kind;
    struct Case {
        std::string text;
        int column;
        Kind kind;
        std::size_t line;
    };
    // Line numbers count from 1. The first text needs its explicit length of 6, or the string
    // would end at the NUL. A '#' is refused in a word but accepted among translations, as the
    // test above shows.
    const std::vector<Case> cases = {
        {std::string("a\nb\0c\n", 6), 0, Kind::Nul, 2},
        {"a\rb\nc", 0, Kind::CarriageReturn, 1},
        {"ok\nC#\tязык", 0, Kind::HashInWord, 2},
        {"a\tb", 1, Kind::TwoColumnsInTranslation, 1},
        {"ok\n\xff", 0, Kind::NotUtf8, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CellBlock block;
        const PasteProblem p = parseCellBlock(c.text, c.column, block);
        EXPECT_EQ(p.kind, c.kind);
        EXPECT_EQ(p.line, c.line);
        // A refusal leaves no partial block, even where earlier lines such as "ok" were fine.
        EXPECT_TRUE(block.lines.empty());
    }
}

TEST(CellBlock, PastedRowsFillFromTheCurrentCell)
{
    CellBlock words, pairs, translations;
    parseCellBlock("x\ny\nz", 0, words);
    parseCellBlock("p\tP\nq", 0, pairs);
    parseCellBlock("T1\nT2", 1, translations);
    // Two current rows meet a block of three words, so the third row has no translation to keep
    // and gets an empty one. In the pairs block, "q" loses B because the block's width of two
    // covers both columns.
    const std::vector<Row> current = rows("a/A b/B");
    EXPECT_EQ(text(pastedRows(current, words, 0)), "x/A y/B z/") << "one column keeps the translations";
    EXPECT_EQ(text(pastedRows(current, pairs, 0)), "p/P q/") << "a line without a tab empties the translation";
    EXPECT_EQ(text(pastedRows(current, translations, 1)), "a/T1 b/T2");
}

TEST(CellBlock, WhatCountsAsABlock)
{
    // A single line break at the end, LF or CRLF, does not make a block; a break between lines or
    // a tab does.
    EXPECT_FALSE(isCellBlock("word"));
    EXPECT_FALSE(isCellBlock("word\n")) << "a copied line ends in a break";
    EXPECT_FALSE(isCellBlock("word\r\n"));
    EXPECT_TRUE(isCellBlock("a\nb"));
    EXPECT_TRUE(isCellBlock("a\tb"));
}

TEST(CellText, LineBreaksBecomeSpacesAndNulGoes)
{
    // CRLF counts as one break and yields one space, while a NUL vanishes without leaving a space.
    EXPECT_EQ(cellText("a\nb\r\nc\rd"), "a b c d");
    EXPECT_EQ(cellText(std::string("x\0y", 3)), "xy");
    EXPECT_EQ(cellText("C# – язык"), "C# – язык");
}
