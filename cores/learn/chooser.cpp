/*
 * Picks the entry to show by joining a list of text lines to the cards stored for them. reset()
 * builds a hash table of the distinct lines, links their duplicates, and makes a record for each
 * line that has a card. choose() looks at the front of order_, which sorts those records by
 * waiting time, and then at the bitmap of entries without a card. answered() and seen() move a
 * record within order_; its waitDue and firstIndex are its key there, so record and key must
 * change together.
 */
#include "learn/chooser.h"

#include <algorithm>
#include <bit>

namespace lexor::learn {

namespace {

std::size_t hashOf(std::string_view line) { return std::hash<std::string_view>{}(line); }
// The table index comes from the hash's low bits, so the upper half tells apart lines that meet in
// the same run of slots. Where size_t has 32 bits the tag is 0 and the line comparison alone
// decides.
std::uint32_t tagOf(std::size_t hash) { return static_cast<std::uint32_t>(static_cast<std::uint64_t>(hash) >> 32); }
std::uint32_t tagOfSlot(std::uint64_t slot) { return static_cast<std::uint32_t>(slot >> 32); }
// Storing position + 1 keeps a taken slot nonzero even for position 0 with a tag of 0.
int positionOfSlot(std::uint64_t slot) { return static_cast<int>(static_cast<std::uint32_t>(slot)) - 1; }

// The table's slots are met in no order: asking for a few ahead lets their
// cache misses overlap.
inline void prefetch(const void* p)
{
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

}  // namespace

// Probes from the hash's home slot until the line or an empty slot turns up, comparing strings
// only when the tags agree. The empty slots left by reset() end the loop, so slots_ must have been
// filled by it first.
template <class F>
void Chooser::forEachEntryOf(std::string_view line, std::size_t hash, F&& f) const
{
    const std::size_t mask = slots_.size() - 1;
    const std::uint32_t tag = tagOf(hash);
    for (std::size_t i = hash & mask; slots_[i]; i = (i + 1) & mask) {
        const int p = positionOfSlot(slots_[i]);
        if (tagOfSlot(slots_[i]) == tag && entry_(first_ + p) == line) {
            for (int q = p; q >= 0; q = sameLine_[std::size_t(q)])
                f(q);
            return;
        }
    }
}

// Each record was made for a line found in the cards, so the lookup below succeeds as long as the
// lines still read as they did at reset().
Chooser::Chooser(const Chooser& other)
    : entry_(other.entry_), first_(other.first_), last_(other.last_), count_(other.count_), distinct_(other.distinct_),
      cards_(other.cards_), slots_(other.slots_), sameLine_(other.sameLine_), hasCard_(other.hasCard_),
      present_(other.present_), recordOf_(other.recordOf_), order_(other.order_)
{
    // The records point into the other's cards: point them at this copy's.
    for (Present& p : present_)
        p.card = &cards_.find(std::string(entry_(p.firstIndex)))->second;
}

Chooser& Chooser::operator=(const Chooser& other)
{
    // The temporary selects the move assignment, which takes over the map's nodes, so the card
    // pointers set by the copy constructor stay valid.
    if (this != &other)
        *this = Chooser(other);
    return *this;
}

void Chooser::reset(const std::function<std::string_view(int)>& entry, int first, int last, Cards cards)
{
    entry_ = entry;
    first_ = first;
    last_ = last;
    // A missing entry function or last below first means no entries; 2..5 gives 4.
    const long long entries = last >= first && entry ? static_cast<long long>(last) - first + 1 : 0;
    count_ = static_cast<int>(entries);
    distinct_ = 0;
    cards_ = std::move(cards);
    present_.clear();
    order_.clear();

    const std::size_t size = std::size_t(count_);
    // A power of two lets `hash & mask` stand in for a modulo, and at least half the slots stay
    // empty so that probes end. 100 entries give bit_ceil(202) = 256 slots.
    slots_.assign(std::bit_ceil(2 * size + 2), 0);
    hasCard_.assign((size + 63) / 64, 0);
    recordOf_.assign(size, -1);
    sameLine_.assign(size, -1);
    // For 70 entries the second word becomes ~0 << 6, so bits 70 to 127 read as taken and
    // nextNew() cannot return them.
    if (size % 64)
        hasCard_.back() = ~std::uint64_t{0} << (size % 64);

    // From the last entry down, a batch of lines hashed and their slots
    // asked for before any goes in. A line met again takes its slot and
    // links to the entry that had it, so its entries run lowest first.
    const std::size_t mask = slots_.size() - 1;
    constexpr int kBatch = 16;
    std::string_view lines[kBatch];
    std::size_t hashes[kBatch];
    // 20 entries go in as positions 19 to 4, then 3 to 0.
    for (int top = count_ - 1; top >= 0; top -= kBatch) {
        const int n = std::min(kBatch, top + 1);
        for (int k = 0; k < n; ++k) {
            lines[k] = entry_(first_ + top - k);
            hashes[k] = hashOf(lines[k]);
            prefetch(&slots_[hashes[k] & mask]);
        }
        for (int k = 0; k < n; ++k) {
            const int p = top - k;
            const std::uint32_t tag = tagOf(hashes[k]);
            const std::uint64_t slot = std::uint64_t{tag} << 32 | std::uint32_t(p + 1);
            std::size_t i = hashes[k] & mask;
            for (; slots_[i]; i = (i + 1) & mask) {
                const int q = positionOfSlot(slots_[i]);
                if (tagOfSlot(slots_[i]) == tag && entry_(first_ + q) == lines[k]) {
                    sameLine_[std::size_t(p)] = q;
                    break;
                }
            }
            // The probe stopped at an empty slot (a new distinct line) or at this line's own slot,
            // which now takes the lower position. A line at 2, 5 and 9 ends with 2 in the slot,
            // linked to 5, then 9.
            distinct_ += slots_[i] ? 0 : 1;
            slots_[i] = slot;
        }
    }

    // The cards are already stored by now, so cards() returns them even when there are no entries.
    if (size == 0)
        return;
    // The cards' lines hashed first, then looked for a batch at a time as
    // above.
    std::vector<std::pair<Cards::value_type*, std::size_t>> hashed;
    hashed.reserve(cards_.size());
    for (auto& node : cards_)
        hashed.emplace_back(&node, hashOf(node.first));
    present_.reserve(std::min(cards_.size(), size));
    std::vector<Key> keys;
    keys.reserve(std::min(cards_.size(), size));
    for (std::size_t base = 0; base < hashed.size(); base += kBatch) {
        const std::size_t n = std::min<std::size_t>(kBatch, hashed.size() - base);
        for (std::size_t k = 0; k < n; ++k)
            prefetch(&slots_[hashed[base + k].second & mask]);
        for (std::size_t k = 0; k < n; ++k) {
            auto& [line, card] = *hashed[base + k].first;
            Present found;
            // The place the record will get if an entry matches. For a card without entries
            // nothing is marked, and the next card uses the same number.
            const int record = int(present_.size());
            forEachEntryOf(line, hashed[base + k].second, [&](int p) {
                if (!found.card)
                    found = {&card, first_ + p, card.dueMs};
                markHasCard(p, record);
            });
            if (found.card) {
                present_.push_back(found);
                keys.emplace_back(found.waitDue, found.firstIndex);
            }
        }
    }
    // Inserted in order, each at the end: no search down the tree, and
    // nodes that lie in memory in the order they are walked.
    std::sort(keys.begin(), keys.end());
    for (const Key& k : keys)
        order_.emplace_hint(order_.end(), k);
}

std::optional<int> Chooser::nextNew(int from) const
{
    if (count_ == 0)
        return std::nullopt;
    // A `from` outside the entries starts the search at the first one.
    const int start = inRange(from) ? position(from) : 0;
    const std::size_t words = hasCard_.size();
    // The word holding `start` with the bits before it counted as taken,
    // then the words after it, then from the beginning round to `start`.
    std::size_t w = std::size_t(start) >> 6;
    std::uint64_t free = ~hasCard_[w] & (~std::uint64_t{0} << (start & 63));
    // One step more than there are words: the starting word comes up again at the end, whole this
    // time, for the entries before `start`.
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
    // The front has the smallest waitDue, the lower index on a tie, so this one comparison tells
    // whether any word is due.
    if (!order_.empty() && order_.begin()->first <= nowMs)
        return Choice{order_.begin()->second, Kind::Due};
    if (const auto index = nextNew(from))
        return Choice{*index, Kind::New};
    // A word put back by seen() can return here before its wait is over, if no new word is left
    // and no other record comes sooner.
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
        // The old waitDue is part of the key, so the erase must come before the record changes;
        // otherwise the old key would stay in order_.
        order_.erase({p->waitDue, p->firstIndex});
        p->waitDue = card.dueMs;
        order_.emplace(p->waitDue, p->firstIndex);
        return;
    }
    const std::string_view line = entry_(index);
    // A line of the entries with a card is present, so this one has none.
    const auto it = cards_.emplace(std::string(line), card).first;
    Present found;
    const int record = int(present_.size());
    forEachEntryOf(line, hashOf(line), [&](int p) {
        if (!found.card)
            found = {&it->second, first_ + p, card.dueMs};
        markHasCard(p, record);
    });
    // Growing present_ may move the records, which is why recordOf_ keeps indexes and not
    // pointers.
    present_.push_back(found);
    order_.emplace(found.waitDue, found.firstIndex);
}

void Chooser::seen(int index, std::int64_t nowMs)
{
    Present* p = inRange(index) ? present(index) : nullptr;
    if (!p || p->waitDue > nowMs)
        return;
    order_.erase({p->waitDue, p->firstIndex});
    // Only the waiting time moves. The card's dueMs stays as it was, so countWords() still counts
    // the word as due.
    p->waitDue = nowMs + kSeenWaitMs;
    order_.emplace(p->waitDue, p->firstIndex);
}

// `index` must be in range, which the callers check first. The pointer holds only until present_
// grows or is rebuilt.
Chooser::Present* Chooser::present(int index)
{
    const int record = recordOf_[std::size_t(position(index))];
    return record < 0 ? nullptr : &present_[std::size_t(record)];
}

const Chooser::Present* Chooser::present(int index) const
{
    const int record = recordOf_[std::size_t(position(index))];
    return record < 0 ? nullptr : &present_[std::size_t(record)];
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
    for (const Present& p : present_)
        f(*p.card);
}

Counts countWords(const Chooser& chooser, std::int64_t endOfTodayMs)
{
    Counts c;
    int answered = 0;
    chooser.forEachPresentCard([&](const Card& card) {
        ++answered;
        ++(card.knew ? c.known : c.learning);
        // A card due exactly at the end of today belongs to tomorrow.
        if (card.dueMs < endOfTodayMs)
            ++c.dueToday;
    });
    // Each distinct line has at most one record, so the rest are new: 100 lines with 30 cards
    // leave 70.
    c.newWords = chooser.distinctLines() - answered;
    return c;
}

}  // namespace lexor::learn
