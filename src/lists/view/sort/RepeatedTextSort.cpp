#include "lists/view/sort/RepeatedTextSort.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "lists/storage/TextColumn.h"
#include "lists/view/ParallelRows.h"
#include "lists/view/sort/PlainTextSort.h"
#include "lists/view/sort/RankSort.h"
#include "lists/view/sort/SortRows.h"

namespace listsort {

namespace {

quint64 textHash(QStringView t) {
    const char16_t* u = t.utf16();
    const size_t size = size_t(t.size());
    quint64 h = quint64(size) * kMix;
    size_t i = 0;
    for (; i + 4 <= size; i += 4) {
        quint64 w;
        std::memcpy(&w, u + i, sizeof w);
        h = (h ^ w) * 0xbf58476d1ce4e5b9ull;
        h ^= h >> 29;
    }
    if (i < size) {
        quint64 w = 0;
        std::memcpy(&w, u + i, (size - i) * sizeof(char16_t));
        h = (h ^ w) * 0x94d049bb133111ebull;
    }
    return mixHash(h);
}

// Whether a column's texts repeat enough for ranking them to pay, from a sample of its rows:
// among s sampled rows of n, texts that come m times each show about s * s / n * (m - 1) / 2
// times again.
bool textsRepeat(const TextColumn& texts, const ChunkedBits& nulls) {
    const size_t n = nulls.size();
    constexpr size_t kSample = 16384;
    if (n < 8 * kSample) return false;
    const size_t step = n / kSample;
    std::vector<quint64> hashes;
    hashes.reserve(kSample + 1);
    for (size_t r = 0; r < n; r += step) {
        if (r + 16 * step < n) texts.prefetchStart(r + 16 * step);
        if (r + 8 * step < n) texts.prefetchText(r + 8 * step);
        if (!nulls[r]) hashes.push_back(textHash(texts.at(r)));
    }
    std::sort(hashes.begin(), hashes.end());
    size_t again = 0;
    for (size_t i = 1; i < hashes.size(); ++i) again += hashes[i] == hashes[i - 1] ? 1 : 0;
    // Three rows a text or more.
    return double(again) * double(n) >= double(hashes.size()) * double(hashes.size());
}

// One group's rows: the row, where its text lies in the row's chunk, and the lower half of its
// text's hash.
struct GroupRow {
    quint32 row;
    quint32 hash;
    quint32 start;
    quint32 size;
};

// The distinct texts of one thread's groups, in the order they were met.
class GroupTexts {
public:
    explicit GroupTexts(const TextColumn& texts) : m_texts(texts) { m_kept.makePlain(); }

    // A group's table starts at the size the last one needed.
    void startGroup() {
        std::fill(m_slots.begin(), m_slots.end(), 0);
        m_groupFirst = m_kept.size();
    }

    // Gives each of the group's rows the index of its text among kept(), counting the rows of
    // each text; false once more than `limit` texts are kept.
    bool addRows(const GroupRow* rows, size_t count, quint32* codes, size_t limit) {
        const size_t groupFirst = m_groupFirst;
        constexpr size_t kAhead = 48;  // the rows' texts lie all over the column
        for (size_t i = 0; i < count; ++i) {
            if (i + kAhead < count) {
                const GroupRow& ahead = rows[i + kAhead];
                const char16_t* text = m_texts.charsOf(ahead.row) + ahead.start;
                __builtin_prefetch(text);
                __builtin_prefetch(text + ahead.size);  // a text across two lines
            }
            const QStringView t(m_texts.charsOf(rows[i].row) + rows[i].start,
                                qsizetype(rows[i].size));
            const quint32 h = rows[i].hash;
            const size_t mask = m_slots.size() - 1;
            size_t at = h & mask;
            quint32 code = 0;
            for (;;) {
                const quint64 slot = m_slots[at];
                if (slot == 0) {
                    if (m_kept.size() >= limit) return false;
                    code = quint32(m_kept.size());
                    m_kept.append(t);
                    m_rowsOf.push_back(1);
                    m_hashOf.push_back(h);
                    m_slots[at] = (quint64(h) << 32) | (quint64(code) + 1);
                    if ((m_kept.size() - groupFirst) * 2 > m_slots.size()) grow(groupFirst);
                    break;
                }
                if (quint32(slot >> 32) == h && m_kept.at(quint32(slot) - 1) == t) {
                    code = quint32(slot) - 1;
                    ++m_rowsOf[code];
                    break;
                }
                at = (at + 1) & mask;
            }
            codes[i] = code;
        }
        return true;
    }

    TextColumn& kept() { return m_kept; }
    const std::vector<quint32>& rowsOf() const { return m_rowsOf; }

private:
    // Twice the slots for the group's texts, which are those kept from `groupFirst` on.
    void grow(size_t groupFirst) {
        m_slots.assign(m_slots.size() * 2, 0);
        const size_t mask = m_slots.size() - 1;
        for (size_t k = groupFirst; k < m_kept.size(); ++k) {
            size_t at = m_hashOf[k] & mask;
            while (m_slots[at] != 0) at = (at + 1) & mask;
            m_slots[at] = (quint64(m_hashOf[k]) << 32) | (quint64(k) + 1);
        }
    }

    const TextColumn& m_texts;
    TextColumn m_kept;
    size_t m_groupFirst = 0;        // the first text kept for the current group
    std::vector<quint32> m_rowsOf;  // rows a kept text has
    std::vector<quint32> m_hashOf;  // a kept text's hash half
    std::vector<quint64> m_slots = std::vector<quint64>(1024, 0);  // hash half, index + 1
};

}  // namespace

bool sortRepeatedTexts(const TextColumn& texts, const ChunkedBits& nulls, Qt::SortOrder order,
                       std::vector<int>* out) {
    if (!textsRepeat(texts, nulls)) return false;
    const size_t n = nulls.size();
    const unsigned parts = parallelrows::threadsFor(n);
    constexpr unsigned kGroupBits = 8;
    constexpr size_t kGroups = size_t(1) << kGroupBits;
    const auto groupOf = [](quint64 hash) { return size_t(hash >> (64 - kGroupBits)); };

    // Each part's rows dealt to the groups in row order.
    std::vector<std::vector<std::vector<GroupRow>>> grouped(parts);
    parallelrows::forEachPart(n, parts, [&](size_t from, size_t to, unsigned p) {
        std::vector<std::vector<GroupRow>>& mine = grouped[p];
        mine.resize(kGroups);
        for (auto& g : mine) g.reserve((to - from) / kGroups * 5 / 4 + 16);
        for (size_t r = from; r < to; ++r) {
            if (nulls[r]) continue;
            const QStringView t = texts.at(r);
            const quint64 h = textHash(t);
            mine[groupOf(h)].push_back(
                {quint32(r), quint32(h), quint32(t.utf16() - texts.charsOf(r)), quint32(t.size())});
        }
    });
    size_t valued = 0;
    for (const auto& mine : grouped)
        for (const auto& g : mine) valued += g.size();

    // Each thread a consecutive range of groups, so that its distinct texts follow the texts of
    // the threads before it; a group's rows come part after part, which is row order.
    std::vector<std::vector<std::vector<quint32>>> codes(
        parts, std::vector<std::vector<quint32>>(kGroups));
    std::vector<std::unique_ptr<GroupTexts>> found(parts);
    std::atomic<bool> tooMany{false};
    // Past half as many texts as rows, sorting the rows themselves is the quicker way.
    const size_t limit = valued / (2 * size_t(parts)) + 1024;
    parallelrows::forEachPart(kGroups, parts, [&](size_t from, size_t to, unsigned q) {
        found[q] = std::make_unique<GroupTexts>(texts);
        GroupTexts& table = *found[q];
        for (size_t g = from; g < to && !tooMany; ++g) {
            table.startGroup();
            for (unsigned p = 0; p < parts && !tooMany; ++p) {
                const std::vector<GroupRow>& rows = grouped[p][g];
                codes[p][g].resize(rows.size());
                if (!table.addRows(rows.data(), rows.size(), codes[p][g].data(), limit))
                    tooMany = true;
            }
        }
    });
    if (tooMany) return false;

    std::vector<quint32> base(parts + 1, 0);
    for (unsigned p = 0; p < parts; ++p) base[p + 1] = base[p] + quint32(found[p]->kept().size());
    const size_t distinctCount = base[parts];
    std::vector<quint32> rowsOf;
    rowsOf.reserve(distinctCount);
    TextColumn distinct = std::move(found[0]->kept());
    for (unsigned p = 0; p < parts; ++p) {
        if (p > 0) distinct.appendRows(std::move(found[p]->kept()));
        rowsOf.insert(rowsOf.end(), found[p]->rowsOf().begin(), found[p]->rowsOf().end());
    }
    found.clear();
    const std::vector<int> byText =
        sortPlainTexts(distinct, ChunkedBits(distinctCount, false), Qt::AscendingOrder);

    // Where each distinct text's rows begin: texts in order (reversed when descending), NULLs
    // first ascending and last descending.
    const bool ascending = order == Qt::AscendingOrder;
    const size_t nullCount = n - valued;
    std::vector<quint32> next(distinctCount);
    size_t place = ascending ? nullCount : 0;
    for (size_t i = 0; i < distinctCount; ++i) {
        const size_t d = size_t(byText[ascending ? i : distinctCount - 1 - i]);
        next[d] = quint32(place);
        place += rowsOf[d];
    }
    out->resize(n);
    int* rows = out->data();
    parallelrows::forEachPart(kGroups, parts, [&](size_t from, size_t to, unsigned q) {
        const quint32 offset = base[q];
        for (size_t g = from; g < to; ++g) {
            for (unsigned p = 0; p < parts; ++p) {
                const std::vector<GroupRow>& group = grouped[p][g];
                const quint32* code = codes[p][g].data();
                for (size_t i = 0; i < group.size(); ++i)
                    rows[next[offset + code[i]]++] = int(group[i].row);
            }
        }
    });
    placeNulls(rows, nulls, nullCount, ascending);
    return true;
}

}  // namespace listsort
