#pragma once

#include <QtGlobal>
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

// Column storage in chunks of a fixed number of rows that stay where they are once written: a
// long list grows by adding a chunk, never by copying its rows into a larger array while the old
// one is still alive (which made a load's peak memory nearly twice its rows). Row r lies in chunk
// r >> kChunkBits. A copy shares the full chunks, which nothing changes any more, and copies the
// last one, so a frozen copy of a list that goes on loading costs one chunk a column.
namespace chunks {

inline constexpr unsigned kChunkBits = 16;
inline constexpr size_t kChunkRows = size_t(1) << kChunkBits;
inline constexpr size_t kRowMask = kChunkRows - 1;

// Room for `needed` items in a vector that holds at most `limit`: doubling, as a vector grows,
// but never past the limit, so a chunk that fills up is not given room for twice it.
template <class T>
void makeRoom(std::vector<T>& v, size_t needed, size_t limit) {
    if (needed <= v.capacity()) return;
    v.reserve(std::min(limit, std::max(needed, 2 * v.capacity())));
}

// A random-access iterator over anything read by index, for the standard algorithms.
template <class Container>
class IndexIterator {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = std::decay_t<decltype(std::declval<const Container&>()[0])>;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = value_type;

    IndexIterator() = default;
    IndexIterator(const Container* c, size_t i) : m_c(c), m_i(i) {}
    value_type operator*() const { return (*m_c)[m_i]; }
    value_type operator[](difference_type d) const {
        return (*m_c)[size_t(difference_type(m_i) + d)];
    }
    IndexIterator& operator++() {
        ++m_i;
        return *this;
    }
    IndexIterator operator++(int) {
        IndexIterator t = *this;
        ++m_i;
        return t;
    }
    IndexIterator& operator--() {
        --m_i;
        return *this;
    }
    IndexIterator operator--(int) {
        IndexIterator t = *this;
        --m_i;
        return t;
    }
    IndexIterator& operator+=(difference_type d) {
        m_i = size_t(difference_type(m_i) + d);
        return *this;
    }
    IndexIterator& operator-=(difference_type d) { return *this += -d; }
    friend IndexIterator operator+(IndexIterator a, difference_type d) { return a += d; }
    friend IndexIterator operator+(difference_type d, IndexIterator a) { return a += d; }
    friend IndexIterator operator-(IndexIterator a, difference_type d) { return a -= d; }
    friend difference_type operator-(const IndexIterator& a, const IndexIterator& b) {
        return difference_type(a.m_i) - difference_type(b.m_i);
    }
    friend bool operator==(const IndexIterator& a, const IndexIterator& b) {
        return a.m_i == b.m_i;
    }
    friend bool operator!=(const IndexIterator& a, const IndexIterator& b) {
        return a.m_i != b.m_i;
    }
    friend bool operator<(const IndexIterator& a, const IndexIterator& b) { return a.m_i < b.m_i; }
    friend bool operator>(const IndexIterator& a, const IndexIterator& b) { return a.m_i > b.m_i; }
    friend bool operator<=(const IndexIterator& a, const IndexIterator& b) {
        return a.m_i <= b.m_i;
    }
    friend bool operator>=(const IndexIterator& a, const IndexIterator& b) {
        return a.m_i >= b.m_i;
    }

private:
    const Container* m_c = nullptr;
    size_t m_i = 0;
};

}  // namespace chunks

// One value a row, in chunks of kChunkRows. The first chunk grows as a vector does (a short
// list costs what it holds); every later one is given its whole room at once, which the memory
// system only provides as it is written.
template <class T>
class ChunkedArray {
public:
    using const_iterator = chunks::IndexIterator<ChunkedArray>;

    ChunkedArray() = default;
    ChunkedArray(const ChunkedArray& other) { copyFrom(other); }
    ChunkedArray& operator=(const ChunkedArray& other) {
        if (this != &other) {
            ChunkedArray copy(other);
            swap(copy);
        }
        return *this;
    }
    ChunkedArray(ChunkedArray&& other) noexcept { swap(other); }
    ChunkedArray& operator=(ChunkedArray&& other) noexcept {
        ChunkedArray taken(std::move(other));
        swap(taken);
        return *this;
    }

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const T& operator[](size_t i) const {
        return m_starts[i >> chunks::kChunkBits][i & chunks::kRowMask];
    }
    const T& back() const { return (*this)[m_size - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, m_size}; }

    // The chunks as spans: chunk k holds items [k * kChunkRows, k * kChunkRows + chunkSize(k)).
    size_t chunkCount() const { return m_chunks.size(); }
    const T* chunk(size_t k) const { return m_starts[k]; }
    size_t chunkSize(size_t k) const { return m_chunks[k]->size(); }

    // Room in the first chunk for `items` (at most a chunk's worth), for a caller that knows
    // how many come.
    void reserve(size_t items) {
        if (m_chunks.size() > 1) return;
        if (m_chunks.empty()) addChunk(0);
        ownLast();
        chunks::makeRoom(*m_last, std::min(items, chunks::kChunkRows), chunks::kChunkRows);
        noteLastMoved();
    }

    void push_back(const T& v) {
        if (m_size == m_room) makeRoom(1);
        m_last->push_back(v);
        ++m_size;
    }
    void pop_back() {
        ownLast();
        m_last->pop_back();
        --m_size;
        if (m_last->empty()) dropLastChunk();
    }

    // Copies `count` items onto the end.
    void append(const T* items, size_t count) {
        while (count > 0) {
            if (m_size == m_room) makeRoom(count);
            const size_t take = std::min(count, m_room - m_size);
            m_last->insert(m_last->end(), items, items + take);
            m_size += take;
            items += take;
            count -= take;
        }
    }
    // Moves the items of `other` onto the end and empties it (its first chunk keeps its room, as
    // a cleared vector does, and goes where `other` goes).
    void appendRows(ChunkedArray&& other) {
        if (m_size == 0) {
            swap(other);
            other.clear();
            return;
        }
        for (size_t k = 0; k < other.chunkCount(); ++k) append(other.chunk(k), other.chunkSize(k));
        other.clear();
    }
    // Empties the array; the first chunk keeps its room.
    void clear() {
        if (m_chunks.empty()) return;
        m_chunks.resize(1);
        m_starts.resize(1);
        if (m_chunks[0].use_count() > 1) m_chunks[0] = std::make_shared<std::vector<T>>();
        m_last = m_chunks[0].get();
        m_last->clear();
        m_size = 0;
        noteLastMoved();
    }

    void swap(ChunkedArray& other) noexcept {
        m_chunks.swap(other.m_chunks);
        m_starts.swap(other.m_starts);
        std::swap(m_last, other.m_last);
        std::swap(m_size, other.m_size);
        std::swap(m_room, other.m_room);
    }

private:
    void copyFrom(const ChunkedArray& other) {
        m_chunks.reserve(other.m_chunks.size());
        for (const auto& c : other.m_chunks) {
            // Only the last chunk can change: the full ones are shared.
            m_chunks.push_back(
                c->size() == chunks::kChunkRows ? c : std::make_shared<std::vector<T>>(*c));
            m_starts.push_back(m_chunks.back()->data());
        }
        m_last = m_chunks.empty() ? nullptr : m_chunks.back().get();
        m_size = other.m_size;
        noteLastMoved();
    }
    void addChunk(size_t room) {
        m_chunks.push_back(std::make_shared<std::vector<T>>());
        m_last = m_chunks.back().get();
        m_last->reserve(room);
        m_starts.push_back(m_last->data());
        noteLastMoved();
    }
    // Room for at least one more item, and for `wanted` if the last chunk can hold them.
    void makeRoom(size_t wanted) {
        if (m_chunks.empty() || m_last->size() == chunks::kChunkRows) {
            // The first chunk starts small; later ones are a long list's and take a whole chunk.
            addChunk(m_chunks.empty() ? std::min(wanted, chunks::kChunkRows) : chunks::kChunkRows);
            return;
        }
        ownLast();
        chunks::makeRoom(*m_last, m_last->size() + wanted, chunks::kChunkRows);
        noteLastMoved();
    }
    // The last chunk is this array's alone before it changes.
    void ownLast() {
        if (m_chunks.back().use_count() == 1) return;
        m_chunks.back() = std::make_shared<std::vector<T>>(*m_chunks.back());
        m_last = m_chunks.back().get();
        noteLastMoved();
    }
    void dropLastChunk() {
        m_chunks.pop_back();
        m_starts.pop_back();
        m_last = m_chunks.empty() ? nullptr : m_chunks.back().get();
        noteLastMoved();
    }
    void noteLastMoved() {
        if (!m_last) {
            m_room = 0;
            return;
        }
        m_starts.back() = m_last->data();
        m_room = (m_chunks.size() - 1) * chunks::kChunkRows + m_last->capacity();
    }

    std::vector<std::shared_ptr<std::vector<T>>> m_chunks;
    std::vector<const T*> m_starts;  // each chunk's items, for reading without indirection
    std::vector<T>* m_last = nullptr;
    size_t m_size = 0;
    size_t m_room = 0;  // items the chunks hold before another must be made or grown
};

// One bit a row, in chunks of kChunkRows bits; bits past the end are kept zero.
class ChunkedBits {
public:
    using const_iterator = chunks::IndexIterator<ChunkedBits>;
    static constexpr size_t kChunkWords = chunks::kChunkRows / 64;

    ChunkedBits() = default;
    ChunkedBits(size_t count, bool value) {
        for (size_t i = 0; i < count; i += 64) {
            const unsigned n = unsigned(std::min<size_t>(64, count - i));
            appendWord(value ? (n == 64 ? ~quint64(0) : (quint64(1) << n) - 1) : 0, n);
        }
    }
    ChunkedBits(const ChunkedBits& other) { copyFrom(other); }
    ChunkedBits& operator=(const ChunkedBits& other) {
        if (this != &other) {
            ChunkedBits copy(other);
            swap(copy);
        }
        return *this;
    }
    ChunkedBits(ChunkedBits&& other) noexcept { swap(other); }
    ChunkedBits& operator=(ChunkedBits&& other) noexcept {
        ChunkedBits taken(std::move(other));
        swap(taken);
        return *this;
    }

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    bool operator[](size_t i) const {
        return (m_starts[i >> chunks::kChunkBits][(i & chunks::kRowMask) >> 6] >> (i & 63)) & 1u;
    }
    bool back() const { return (*this)[m_size - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, m_size}; }

    // The set bits among [from, to).
    size_t count(size_t from, size_t to) const {
        size_t n = 0;
        while (from < to && (from & 63) != 0) n += (*this)[from++] ? 1 : 0;
        for (; from + 64 <= to; from += 64)
            n += size_t(__builtin_popcountll(
                m_starts[from >> chunks::kChunkBits][(from & chunks::kRowMask) >> 6]));
        for (; from < to; ++from) n += (*this)[from] ? 1 : 0;
        return n;
    }

    void reserve(size_t bits) {
        if (m_chunks.size() > 1) return;
        if (m_chunks.empty()) addChunk();
        ownLast();
        chunks::makeRoom(*m_last, (std::min(bits, chunks::kChunkRows) + 63) / 64, kChunkWords);
        m_starts.back() = m_last->data();
    }

    void push_back(bool bit) {
        const unsigned at = unsigned(m_size & 63);
        if (at == 0) {
            appendWord(quint64(bit), 1);
            return;
        }
        if (bit) m_last->back() |= quint64(1) << at;
        ++m_size;
    }
    void pop_back() {
        ownLast();
        --m_size;
        const unsigned at = unsigned(m_size & 63);
        if (at == 0) {
            m_last->pop_back();
            if (m_last->empty()) dropLastChunk();
        } else {
            m_last->back() &= ~(quint64(1) << at);
        }
    }
    // Copies the bits of `other` onto the end, a word at a time, and empties it.
    void appendRows(ChunkedBits&& other) {
        if (m_size == 0) {
            swap(other);
            other.clear();
            return;
        }
        for (size_t k = 0; k < other.m_chunks.size(); ++k) {
            const std::vector<quint64>& words = *other.m_chunks[k];
            const size_t bits = std::min(chunks::kChunkRows, other.m_size - k * chunks::kChunkRows);
            for (size_t w = 0; w < words.size(); ++w)
                appendWord(words[w], unsigned(std::min<size_t>(64, bits - 64 * w)));
        }
        other.clear();
    }
    void clear() {
        if (m_chunks.empty()) return;
        m_chunks.resize(1);
        m_starts.resize(1);
        if (m_chunks[0].use_count() > 1) m_chunks[0] = std::make_shared<std::vector<quint64>>();
        m_last = m_chunks[0].get();
        m_last->clear();
        m_starts[0] = m_last->data();
        m_size = 0;
    }

    void swap(ChunkedBits& other) noexcept {
        m_chunks.swap(other.m_chunks);
        m_starts.swap(other.m_starts);
        std::swap(m_last, other.m_last);
        std::swap(m_size, other.m_size);
    }

private:
    // `count` bits (1 to 64) from the low end of `word`, whose higher bits are zero.
    void appendWord(quint64 word, unsigned count) {
        const unsigned at = unsigned(m_size & 63);
        if (at == 0) {
            pushWord(word);
        } else {
            m_last->back() |= word << at;
            if (count > 64 - at) pushWord(word >> (64 - at));
        }
        m_size += count;
    }
    // A new word at the end of the bits in use: the next chunk's first when this one is full.
    void pushWord(quint64 word) {
        if (m_chunks.empty() || m_last->size() == kChunkWords) addChunk();
        ownLast();
        if (m_last->size() == m_last->capacity())
            chunks::makeRoom(*m_last, m_last->size() + 1, kChunkWords);
        m_last->push_back(word);
        m_starts.back() = m_last->data();
    }
    void copyFrom(const ChunkedBits& other) {
        m_chunks.reserve(other.m_chunks.size());
        for (size_t k = 0; k < other.m_chunks.size(); ++k) {
            const auto& c = other.m_chunks[k];
            const bool full = (k + 1) * chunks::kChunkRows <= other.m_size;
            m_chunks.push_back(full ? c : std::make_shared<std::vector<quint64>>(*c));
            m_starts.push_back(m_chunks.back()->data());
        }
        m_last = m_chunks.empty() ? nullptr : m_chunks.back().get();
        m_size = other.m_size;
    }
    void addChunk() {
        m_chunks.push_back(std::make_shared<std::vector<quint64>>());
        m_last = m_chunks.back().get();
        m_starts.push_back(m_last->data());
    }
    void ownLast() {
        if (m_chunks.back().use_count() == 1) return;
        m_chunks.back() = std::make_shared<std::vector<quint64>>(*m_chunks.back());
        m_last = m_chunks.back().get();
        m_starts.back() = m_last->data();
    }
    void dropLastChunk() {
        m_chunks.pop_back();
        m_starts.pop_back();
        m_last = m_chunks.empty() ? nullptr : m_chunks.back().get();
    }

    std::vector<std::shared_ptr<std::vector<quint64>>> m_chunks;
    std::vector<const quint64*> m_starts;
    std::vector<quint64>* m_last = nullptr;
    size_t m_size = 0;
};
