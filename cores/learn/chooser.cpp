#include "learn/chooser.h"

#include <algorithm>
#include <bit>

namespace lexor::learn {

namespace {

std::size_t hashOf(std::string_view line) { return std::hash<std::string_view>{}(line); }
std::uint32_t tagOf(std::size_t hash) { return static_cast<std::uint32_t>(static_cast<std::uint64_t>(hash) >> 32); }

}  // namespace

template <class F>
void Chooser::forEachEntryOf(std::string_view line, std::size_t hash, F&& f) const
{
    const std::uint32_t tag = tagOf(hash);
    for (int p = heads_[bucket(hash)]; p >= 0; p = next_[std::size_t(p)]) {
        if (tags_[std::size_t(p)] == tag && entry_(first_ + p) == line)
            f(p);
    }
}

void Chooser::reset(const std::function<std::string_view(int)>& entry, int first, int last, Cards cards)
{
    entry_ = entry;
    first_ = first;
    last_ = last;
    const long long n = last >= first && entry ? static_cast<long long>(last) - first + 1 : 0;
    count_ = static_cast<int>(n);
    distinct_ = 0;
    cards_ = std::move(cards);
    present_.clear();
    order_.clear();

    const std::size_t size = std::size_t(count_);
    heads_.assign(std::bit_ceil(std::max<std::size_t>(size, 1)), -1);
    next_.resize(size);
    tags_.resize(size);
    hasCard_.assign((size + 63) / 64, 0);
    if (size % 64)
        hasCard_.back() = ~std::uint64_t{0} << (size % 64);

    // From the last entry down, so that each chain runs lowest first; a line
    // already in its chain is a duplicate and not counted again.
    for (int p = count_ - 1; p >= 0; --p) {
        const std::string_view line = entry_(first_ + p);
        const std::size_t hash = hashOf(line);
        const std::uint32_t tag = tagOf(hash);
        int& head = heads_[bucket(hash)];
        bool seenBefore = false;
        for (int q = head; q >= 0 && !seenBefore; q = next_[std::size_t(q)])
            seenBefore = tags_[std::size_t(q)] == tag && entry_(first_ + q) == line;
        distinct_ += seenBefore ? 0 : 1;
        tags_[std::size_t(p)] = tag;
        next_[std::size_t(p)] = head;
        head = p;
    }

    present_.reserve(std::min(cards_.size(), size));
    for (auto& [line, card] : cards_) {
        Present found;
        forEachEntryOf(line, hashOf(line), [&](int p) {
            if (!found.card)
                found = {&card, first_ + p, card.dueMs};
            markHasCard(p);
        });
        if (found.card) {
            present_.emplace(std::string_view(line), found);
            order_.emplace(found.waitDue, found.firstIndex);
        }
    }
}

std::optional<int> Chooser::nextNew(int from) const
{
    if (count_ == 0)
        return std::nullopt;
    const int start = inRange(from) ? position(from) : 0;
    const std::size_t words = hasCard_.size();
    // The word holding `start` with the bits before it counted as taken,
    // then the words after it, then from the beginning round to `start`.
    std::size_t w = std::size_t(start) >> 6;
    std::uint64_t free = ~hasCard_[w] & (~std::uint64_t{0} << (start & 63));
    for (std::size_t step = 0; step <= words; ++step) {
        if (free)
            return first_ + static_cast<int>(w * 64 + std::size_t(std::countr_zero(free)));
        w = w + 1 == words ? 0 : w + 1;
        free = ~hasCard_[w];
    }
    return std::nullopt;
}

std::optional<Chooser::Choice> Chooser::choose(std::int64_t nowMs, int from) const
{
    if (count_ == 0)
        return std::nullopt;
    if (!order_.empty() && order_.begin()->first <= nowMs)
        return Choice{order_.begin()->second, Kind::Due};
    if (const auto index = nextNew(from))
        return Choice{*index, Kind::New};
    if (!order_.empty())
        return Choice{order_.begin()->second, Kind::Early};
    return std::nullopt;
}

void Chooser::answered(int index, const Card& card)
{
    if (!inRange(index))
        return;
    if (Present* p = present(index)) {
        *p->card = card;
        order_.erase({p->waitDue, p->firstIndex});
        p->waitDue = card.dueMs;
        order_.emplace(p->waitDue, p->firstIndex);
        return;
    }
    const std::string_view line = entry_(index);
    // A line of the entries with a card is present, so this one has none.
    const auto it = cards_.emplace(std::string(line), card).first;
    Present found;
    forEachEntryOf(line, hashOf(line), [&](int p) {
        if (!found.card)
            found = {&it->second, first_ + p, card.dueMs};
        markHasCard(p);
    });
    present_.emplace(std::string_view(it->first), found);
    order_.emplace(found.waitDue, found.firstIndex);
}

void Chooser::seen(int index, std::int64_t nowMs)
{
    Present* p = inRange(index) ? present(index) : nullptr;
    if (!p || p->waitDue > nowMs)
        return;
    order_.erase({p->waitDue, p->firstIndex});
    p->waitDue = nowMs + kSeenWaitMs;
    order_.emplace(p->waitDue, p->firstIndex);
}

Chooser::Present* Chooser::present(int index)
{
    const auto it = present_.find(entry_(index));
    return it == present_.end() ? nullptr : &it->second;
}

const Chooser::Present* Chooser::present(int index) const
{
    const auto it = present_.find(entry_(index));
    return it == present_.end() ? nullptr : &it->second;
}

const Card* Chooser::card(int index) const
{
    const Present* p = inRange(index) ? present(index) : nullptr;
    return p ? p->card : nullptr;
}

const Cards& Chooser::cards() const { return cards_; }

std::string_view Chooser::line(int index) const { return inRange(index) ? entry_(index) : std::string_view(); }

int Chooser::first() const { return first_; }

int Chooser::last() const { return last_; }

int Chooser::distinctLines() const { return distinct_; }

void Chooser::forEachPresentCard(const std::function<void(const Card&)>& f) const
{
    for (const auto& [line, p] : present_)
        f(*p.card);
}

Counts countWords(const Chooser& chooser, std::int64_t endOfTodayMs)
{
    Counts c;
    int answered = 0;
    chooser.forEachPresentCard([&](const Card& card) {
        ++answered;
        ++(card.knew ? c.known : c.learning);
        if (card.dueMs < endOfTodayMs)
            ++c.dueToday;
    });
    c.newWords = chooser.distinctLines() - answered;
    return c;
}

}  // namespace lexor::learn
