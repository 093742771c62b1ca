// The learning core's chooser on a huge dictionary, each figure beside a
// baseline measured in the same run: one hash lookup of a line (what the
// program pays anyway to find a word's card) and one pass over the entries
// hashing each line (the least a load of the chooser could do).
//  - reset(): the chooser built for the dictionary and its cards, and again
//    with every other entry one same line, to show that duplicates keep it
//    linear;
//  - choose(): the next word, with words due and with none due (the next
//    new word), and the longest look for a new word: past 900,000 answered
//    entries; aim: well under 1 ms;
//  - answered(): a new word's first answer and a known word's next one.
// Usage: lexor-bench-learn [--quick]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "benchcommon.h"
#include "learn/chooser.h"

namespace learn = lexor::learn;
using lexor::bench::median;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kEntries = 1'000'000;
constexpr int kCards = 100'000;
constexpr std::int64_t kNow = 1'800'000'000'000;

double usSince(Clock::time_point t0) { return std::chrono::duration<double, std::micro>(Clock::now() - t0).count(); }

// The median of `runs` batches of `calls` calls of f(i), per call, in µs.
template <class F>
double perCall(int runs, int calls, F&& f)
{
    std::vector<double> v;
    int i = 0;
    for (int r = 0; r < runs; ++r) {
        const auto t0 = Clock::now();
        for (int k = 0; k < calls; ++k)
            f(i++);
        v.push_back(usSince(t0) / calls);
    }
    return median(v);
}

volatile std::size_t sink;  // keeps the measured work from being optimised away

}  // namespace

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int runs = quick ? 3 : 9;

    // Entries 2..kEntries+1, as the word window numbers a dictionary's lines.
    std::vector<std::string> lines;
    lines.reserve(kEntries);
    for (const auto& r : lexor::bench::makeRows(kEntries))
        lines.push_back(r.word + "#" + r.translation);
    const auto entry = [&lines](int i) { return std::string_view(lines[std::size_t(i - 2)]); };
    const int first = 2, last = kEntries + 1;

    // Every tenth entry answered; about one in ten of those due now, the
    // rest due over the next months.
    std::mt19937 gen(99);
    std::uniform_int_distribution<std::int64_t> overdue(1, 30 * learn::kDayMs), ahead(1, 90 * learn::kDayMs);
    learn::Cards cards;
    for (int k = 0; k < kCards; ++k) {
        learn::Card c{5, 5, kNow - learn::kDayMs, 0, 3, 0, true};
        c.dueMs = k % 10 == 0 ? kNow - overdue(gen) : kNow + ahead(gen);
        cards.emplace(lines[std::size_t(k) * (kEntries / kCards)], c);
    }

    // Baselines.
    std::unordered_set<std::string_view> set;
    for (const auto& [line, card] : cards)
        set.insert(line);
    std::uniform_int_distribution<int> anyEntry(first, last);
    std::vector<int> probes(4096);
    for (int& p : probes)
        p = anyEntry(gen);
    const double lookupUs = perCall(runs * 5, 100'000, [&](int i) { sink = set.count(entry(probes[i & 4095])); });
    std::vector<double> passUs;
    for (int r = 0; r < runs; ++r) {
        const auto t0 = Clock::now();
        std::size_t h = 0;
        for (int i = first; i <= last; ++i)
            h ^= std::hash<std::string_view>{}(entry(i));
        sink = h;
        passUs.push_back(usSince(t0));
    }
    const double hashPassUs = median(passUs);

    learn::Chooser chooser;
    std::vector<double> resetUs;
    for (int r = 0; r < runs; ++r) {
        learn::Cards copy = cards;  // the caller hands its cards over
        const auto t0 = Clock::now();
        chooser.reset(entry, first, last, std::move(copy));
        resetUs.push_back(usSince(t0));
    }
    const double resetMedian = median(resetUs);
    const auto counts = learn::countWords(chooser, kNow);

    // Every other entry the same line (a list full of blank lines): a line's
    // duplicates must not make the load quadratic.
    std::vector<std::string> blanks = lines;
    for (std::size_t i = 0; i < blanks.size(); i += 2)
        blanks[i] = std::string(1, '#');
    const auto blankEntry = [&blanks](int i) { return std::string_view(blanks[std::size_t(i - 2)]); };
    std::vector<double> blankUs;
    for (int r = 0; r < runs; ++r) {
        learn::Chooser c;
        learn::Cards copy = cards;
        const auto t0 = Clock::now();
        c.reset(blankEntry, first, last, std::move(copy));
        blankUs.push_back(usSince(t0));
    }
    const double resetBlanks = median(blankUs);

    // choose(): `from` anywhere, now drifting by a minute a call.
    const auto chooseAt = [&](std::int64_t base) {
        return perCall(runs * 5, 10'000, [&](int i) {
            sink = std::size_t(chooser.choose(base + (i % 1000) * 60'000, probes[i & 4095])->index);
        });
    };
    const double chooseDueUs = chooseAt(kNow);
    const double chooseNewUs = chooseAt(kNow - 31 * learn::kDayMs);

    // answered(): a known word's next answer (its line found, its place in
    // the order moved), then first answers of new words.
    std::vector<int> answeredIdx;
    for (int k = 0; k < kCards; k += 7)
        answeredIdx.push_back(first + k * (kEntries / kCards));
    const double againUs = perCall(runs * 5, 1000, [&](int i) {
        learn::Card c{5, 5, kNow, kNow + (i % 977) * learn::kDayMs, 4, 0, true};
        chooser.answered(answeredIdx[std::size_t(i) % answeredIdx.size()], c);
    });
    const double newUs = perCall(runs * 5, 1000, [&](int i) {
        learn::Card c{5, 5, kNow, kNow + learn::kDayMs, 1, 0, true};
        chooser.answered(first + 1 + (i * 7919) % (kEntries - 1), c);
    });

    // The longest look for a new word: the first 900,000 entries answered,
    // none due, the look starting at the first.
    learn::Cards many;
    for (int k = 0; k < 900'000; ++k)
        many.emplace(lines[std::size_t(k)], learn::Card{5, 5, kNow, kNow + learn::kDayMs, 1, 0, true});
    learn::Chooser full;
    full.reset(entry, first, last, std::move(many));
    const double chooseFarUs = perCall(runs * 5, 1000,
                                       [&](int) { sink = std::size_t(full.choose(kNow, first)->index); });

    std::printf("Learning: the chooser on %d entries, %d cards (%d due now, %d distinct lines),\n"
                "against one hash lookup of a line (%.3f us) and one pass hashing every line (%.0f us)\n\n",
                kEntries, kCards, counts.dueToday, counts.newWords + counts.learning + counts.known, lookupUs,
                hashPassUs);
    std::printf("%-44s %12s %12s\n", "", "us", "ratio");
    std::printf("%-44s %12.0f %12.2f  (against the pass)\n", "reset()", resetMedian, resetMedian / hashPassUs);
    std::printf("%-44s %12.0f %12.2f  (against the pass)\n", "reset(), every other entry one line", resetBlanks,
                resetBlanks / hashPassUs);
    const struct {
        const char* what;
        double us;
    } rows[] = {
        {"choose(), words due", chooseDueUs},
        {"choose(), none due: the next new word", chooseNewUs},
        {"choose(), new word past 900,000 answered", chooseFarUs},
        {"answered(), a known word", againUs},
        {"answered(), a new word", newUs},
    };
    for (const auto& r : rows)
        std::printf("%-44s %12.3f %12.2f\n", r.what, r.us, r.us / lookupUs);
    const double worst = std::max({chooseDueUs, chooseNewUs, chooseFarUs});
    std::printf("\nchoose() at most %.3f us: %s 1 ms\n", worst, worst < 1000 ? "within" : "NOT within");
    return 0;
}
