/*
 * Checks which dictionary entry the chooser offers next, how answers and shows change that, and
 * how cards belong to lines by their text. Each test loads a Dict and some cards into a Chooser,
 * then drives it with clock values of its own. The scenario table gives expected choices by hand;
 * the last test compares 1500 random steps with a simple model that keeps its own cards and waits.
 * The Dict has to outlive the choosers loaded from it, as their line callback points back into it.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "learn/chooser.h"

using namespace lexor::learn;
using Kind = Chooser::Kind;
using Choice = Chooser::Choice;

namespace {

constexpr std::int64_t kMin = 60 * 1000;

// The other fields are fixed, so two cards made with the same arguments compare equal, which the
// checks on cards() use.
Card dueAt(std::int64_t minutes, bool knew = true) { return Card{2, 5, 0, minutes * kMin, 1, 0, knew}; }

// Entries 2..n+1 as the word window numbers a dictionary's lines.
struct Dict {
    std::vector<std::string> lines;
    // Five lines give the range 2..6, and no lines give 2..1, which is empty. The callback
    // captures this and returns views into lines, so the Dict must stay in place and unchanged
    // while a chooser may call it.
    void load(Chooser& c, Cards cards) const
    {
        c.reset([this](int i) { return std::string_view(lines.at(std::size_t(i - 2))); }, 2, int(lines.size()) + 1,
                std::move(cards));
    }
};

struct Step {
    enum Op { Choose, Answer, Seen } op;
    int index;             // `from` for Choose
    std::int64_t minutes;  // now; for Answer the new card's due time
    std::optional<Choice> expected = {};
};

Step choose(std::int64_t now, int from, std::optional<Choice> expected) { return {Step::Choose, from, now, expected}; }
Step answered(int index, std::int64_t due) { return {Step::Answer, index, due}; }
Step seen(int index, std::int64_t now) { return {Step::Seen, index, now}; }

}  // namespace

namespace lexor::learn {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// Chooser; a failure then prints {4, Due}.
void PrintTo(const Chooser::Choice& c, std::ostream* os)
{
    // Indexed by the enum's numeric value, so the order has to follow that of Kind.
    static const char* const kinds[] = {"Due", "New", "Early"};
    *os << "{" << c.index << ", " << kinds[int(c.kind)] << "}";
}
}  // namespace lexor::learn

TEST(Chooser, Scenarios)
{
    const std::vector<std::string> abcde = {"a#1", "b#2", "c#3", "d#4", "e#5"};
    const struct {
        const char* name;
        std::vector<std::string> lines;
        std::vector<std::pair<std::string, Card>> cards;
        // Steps run in order on one chooser, each on the state the earlier ones left. In the seen
        // scenario, entry 2 shown at minute 30 waits until 90: at 40 it is only an Early choice,
        // at 90 it is Due again, and shown at 91 it waits until 151.
        std::vector<Step> steps;
    } scenarios[] = {
        {"due before new",
         abcde,
         {{"c#3", dueAt(10)}},
         {choose(20, 2, Choice{4, Kind::Due}), choose(5, 2, Choice{2, Kind::New}),
          choose(10, 2, Choice{4, Kind::Due})}},
        {"most overdue first, ties by index",
         abcde,
         {{"a#1", dueAt(30)}, {"c#3", dueAt(10)}, {"d#4", dueAt(20)}, {"e#5", dueAt(10)}},
         {choose(40, 2, Choice{4, Kind::Due}), answered(4, 1000), choose(40, 2, Choice{6, Kind::Due}),
          answered(6, 1000), choose(40, 2, Choice{5, Kind::Due}), answered(5, 1000),
          choose(40, 2, Choice{2, Kind::Due}), answered(2, 1000), choose(40, 2, Choice{3, Kind::New})}},
        {"known words not yet due are skipped",
         abcde,
         {{"a#1", dueAt(100)}, {"b#2", dueAt(100, false)}},
         {choose(50, 2, Choice{4, Kind::New}), choose(50, 3, Choice{4, Kind::New})}},
        {"new words wrap round from `from`",
         abcde,
         {{"d#4", dueAt(100)}, {"e#5", dueAt(100)}},
         {choose(0, 5, Choice{2, Kind::New}), choose(0, 4, Choice{4, Kind::New}), choose(0, 0, Choice{2, Kind::New}),
          choose(0, 99, Choice{2, Kind::New}), choose(0, 3, Choice{3, Kind::New})}},
        {"everything answered: the one due soonest, early",
         abcde,
         {{"a#1", dueAt(90)}, {"b#2", dueAt(50)}, {"c#3", dueAt(70)}, {"d#4", dueAt(50)}, {"e#5", dueAt(60)}},
         {choose(10, 2, Choice{3, Kind::Early}), choose(50, 2, Choice{3, Kind::Due})}},
        {"reordered lines keep their cards, an edited line is new, a removed one unused",
         {"e#5", "c#3", "a#1 edited", "b#2"},
         {{"a#1", dueAt(1)}, {"b#2", dueAt(30)}, {"c#3", dueAt(20)}, {"e#5", dueAt(1000)}},
         {choose(40, 2, Choice{3, Kind::Due}), answered(3, 1000), choose(40, 2, Choice{5, Kind::Due}),
          answered(5, 1000), choose(40, 2, Choice{4, Kind::New}), answered(4, 500),
          choose(40, 2, Choice{4, Kind::Early})}},
        {"duplicated lines share a card, shown at the first",
         {"a#1", "b#2", "a#1", "c#3", "b#2"},
         {{"b#2", dueAt(10)}},
         {choose(20, 2, Choice{3, Kind::Due}), choose(5, 5, Choice{5, Kind::New}), choose(5, 6, Choice{2, Kind::New}),
          answered(4, 100), choose(5, 4, Choice{5, Kind::New}), answered(5, 100), choose(5, 2, Choice{3, Kind::Early}),
          answered(6, 300), choose(200, 2, Choice{2, Kind::Due})}},
        {"seen makes a due word wait behind the others",
         abcde,
         {{"a#1", dueAt(10)}, {"b#2", dueAt(20)}, {"c#3", dueAt(300)}, {"d#4", dueAt(300)}, {"e#5", dueAt(300)}},
         {seen(2, 5),  // not yet due: nothing
          choose(30, 2, Choice{2, Kind::Due}), seen(2, 30), choose(31, 2, Choice{3, Kind::Due}), seen(3, 31),
          choose(40, 2, Choice{2, Kind::Early}), choose(90, 2, Choice{2, Kind::Due}),
          choose(91, 2, Choice{2, Kind::Due}), seen(2, 91), choose(91, 2, Choice{3, Kind::Due}), answered(3, 1000),
          seen(2, 120),  // still waiting: the wait does not grow
          choose(140, 2, Choice{2, Kind::Early}), choose(151, 2, Choice{2, Kind::Due})}},
        {"an answer moves a word out of due",
         abcde,
         {{"a#1", dueAt(10)}},
         {choose(20, 2, Choice{2, Kind::Due}), answered(2, 1000), choose(20, 2, Choice{3, Kind::New}), answered(3, 25),
          choose(20, 2, Choice{4, Kind::New}), choose(25, 2, Choice{3, Kind::Due})}},
        {"no entry",
         {},
         {{"a#1", dueAt(10)}},
         {choose(20, 2, std::nullopt), answered(2, 5), seen(2, 20), choose(20, 2, std::nullopt)}},
    };
    for (const auto& s : scenarios) {
        SCOPED_TRACE(s.name);
        const Dict dict{s.lines};
        Chooser chooser;
        dict.load(chooser, Cards(s.cards.begin(), s.cards.end()));
        for (std::size_t i = 0; i < s.steps.size(); ++i) {
            const Step& step = s.steps[i];
            switch (step.op) {
            case Step::Choose:
                // Choosing must not use a word up: the first scenario asks at minutes 20, 5 and 10
                // and gets Due, New and Due by the clock alone.
                EXPECT_EQ(chooser.choose(step.minutes * kMin, step.index), step.expected) << "step " << i;
                break;
            case Step::Answer:
                chooser.answered(step.index, dueAt(step.minutes));
                break;
            case Step::Seen:
                chooser.seen(step.index, step.minutes * kMin);
                break;
            }
        }
    }
}

TEST(Chooser, CardsOfLinesGoneAreKeptAndNotCounted)
{
    const Dict dict{{"a#1", "b#2", "a#1"}};
    Chooser chooser;
    dict.load(chooser, Cards{{"gone#x", dueAt(1)}, {"a#1", dueAt(500, false)}});
    EXPECT_EQ(chooser.cards().size(), 2u);
    EXPECT_EQ(chooser.card(4), chooser.card(2));
    ASSERT_TRUE(chooser.card(2));
    EXPECT_EQ(chooser.card(2)->dueMs, 500 * kMin);
    EXPECT_EQ(chooser.card(3), nullptr);
    // Entries run 2..4 here, so 1 and 5 lie just outside: they give no card and an empty line.
    EXPECT_EQ(chooser.card(1), nullptr);
    EXPECT_EQ(chooser.line(4), "a#1");
    EXPECT_EQ(chooser.line(5), "");
    // a#1 stands on two lines yet counts once, and gone#x not at all. Giving b#2 a known card
    // below moves it from the first count to the third; the last count rises from 1 to 2 when the
    // clock passes b#2's due time, 2000.
    EXPECT_EQ(countWords(chooser, 1000 * kMin), (Counts{1, 1, 0, 1}));

    chooser.answered(3, dueAt(2000));
    EXPECT_EQ(chooser.cards().size(), 3u);
    EXPECT_EQ(chooser.cards().at("b#2"), dueAt(2000));
    EXPECT_EQ(countWords(chooser, 1000 * kMin), (Counts{0, 1, 1, 1}));
    EXPECT_EQ(countWords(chooser, 3000 * kMin), (Counts{0, 1, 1, 2}));
}

TEST(Chooser, CopiesAnswerApart)
{
    const Dict dict{{"a#1", "b#2"}};
    auto original = std::make_unique<Chooser>();
    dict.load(*original, Cards{{"a#1", dueAt(10)}});
    Chooser copy = *original;
    Chooser assigned;
    assigned = *original;
    original->answered(2, dueAt(1000));
    // Destroying the original exposes a copy that still points into it. The line callback stays
    // valid, as it refers to dict and not to the chooser.
    original.reset();
    for (Chooser* c : {&copy, &assigned}) {
        ASSERT_TRUE(c->card(2));
        EXPECT_EQ(c->card(2)->dueMs, 10 * kMin);
        EXPECT_EQ(c->choose(20 * kMin, 2), (Choice{2, Kind::Due}));
        // The first pass answers on copy alone, so finding 10 minutes in assigned on the second
        // pass shows that the two share no cards either.
        c->answered(2, dueAt(500));
        EXPECT_EQ(c->cards().at("a#1"), dueAt(500));
        EXPECT_EQ(c->choose(20 * kMin, 2), (Choice{3, Kind::New}));
    }
}

// A plain model of the choice, one entry at a time, against the chooser on
// a dictionary long enough to cross several 64-entry words and full of
// duplicates, under random answers, shows and clocks.
TEST(Chooser, AgreesWithAPlainModel)
{
    std::mt19937 gen(7);
    std::vector<std::string> lines(300);
    for (auto& l : lines)
        l = "w" + std::to_string(std::uniform_int_distribution<int>(0, 200)(gen));
    const Dict dict{lines};
    const int first = 2, last = int(lines.size()) + 1;

    std::map<std::string, Card> cards;
    // Due times put off by seen, keyed by text like the cards; kept apart because a show must not
    // alter the card.
    std::map<std::string, std::int64_t> waits;
    for (int i = 0; i < 40; ++i)
        cards["w" + std::to_string(i * 3)] = dueAt(std::uniform_int_distribution<int>(0, 2000)(gen));
    // Due from the start but on no line: it must not be offered, yet has to be in cards() at the
    // end.
    cards["gone"] = dueAt(0);
    Chooser chooser;
    dict.load(chooser, Cards(cards.begin(), cards.end()));

    const auto lineOf = [&](int i) { return lines[std::size_t(i - first)]; };
    const auto waitDue = [&](const std::string& l) {
        const auto w = waits.find(l);
        return w != waits.end() ? w->second : cards.at(l).dueMs;
    };
    const auto model = [&](std::int64_t now, int from) -> std::optional<Choice> {
        std::optional<std::pair<std::int64_t, int>> best;
        for (int i = first; i <= last; ++i) {
            // The strict < keeps the first of equal due times, so ties and repeated lines go to
            // the lowest index.
            if (cards.count(lineOf(i)) && (!best || waitDue(lineOf(i)) < best->first))
                best = {{waitDue(lineOf(i)), i}};
        }
        if (best && best->first <= now)
            return Choice{best->second, Kind::Due};
        const int start = from >= first && from <= last ? from : first;
        for (int k = 0; k < last - first + 1; ++k) {
            // Wraps past the end: with entries 2..301 and start 301, k = 1 gives 2 + (299 + 1) %
            // 300 = 2.
            const int i = first + (start - first + k) % (last - first + 1);
            if (!cards.count(lineOf(i)))
                return Choice{i, Kind::New};
        }
        // Reached only when each line has a card, so best is set.
        return Choice{best->second, Kind::Early};
    };

    std::int64_t now = 0;
    std::uniform_int_distribution<int> entry(first, last), op(0, 9);
    for (int step = 0; step < 1500; ++step) {
        now += std::uniform_int_distribution<int>(0, 15)(gen);
        const int from = std::uniform_int_distribution<int>(first - 2, last + 2)(gen);
        const auto got = chooser.choose(now * kMin, from);
        // ASSERT, since the step goes on to read got->index and a wrong choice would let the two
        // states drift apart.
        ASSERT_EQ(got, model(now * kMin, from)) << "step " << step;
        const int o = op(gen);
        // Of the ten draws, 0 and 1 answer a random entry, 2 to 5 answer the chosen one, and 6 to
        // 9 show the chosen one.
        const int i = o < 2 ? entry(gen) : got->index;
        if (o < 6) {
            const Card c = dueAt(now + std::uniform_int_distribution<int>(-5, 600)(gen), o % 2);
            chooser.answered(i, c);
            cards[lineOf(i)] = c;
            // An answer ends the wait; from here the new card's own due time counts.
            waits.erase(lineOf(i));
        } else if (cards.count(lineOf(i)) && waitDue(lineOf(i)) <= now * kMin) {
            chooser.seen(i, now * kMin);
            waits[lineOf(i)] = now * kMin + kSeenWaitMs;
        } else {
            // Showing a word that is new or not yet due must change nothing, so the model is left
            // as it was.
            chooser.seen(i, now * kMin);
        }
    }
    EXPECT_EQ(chooser.cards(), Cards(cards.begin(), cards.end()));
}
