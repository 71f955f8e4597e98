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

// Vectors of at most Limit items each (a power of two), item i in vector i / Limit: what both
// kinds of chunked storage keep. The first vector grows as a vector does (a short list costs what
// it holds); every later one is given its whole room at once, which the memory system only
// provides as it is written. A copy shares the full vectors and copies the last.
template <class T, size_t Limit>
class ChunkList {
    static_assert((Limit & (Limit - 1)) == 0, "a power of two: a chunk is found by a shift");

public:
    ChunkList() = default;
    ChunkList(const ChunkList& other) : m_size(other.m_size) {
        m_chunks.reserve(other.m_chunks.size());
        for (const auto& c : other.m_chunks) {
            // Only the last chunk can change: the full ones are shared.
            m_chunks.push_back(c->size() == Limit ? c : std::make_shared<std::vector<T>>(*c));
            m_starts.push_back(m_chunks.back()->data());
        }
        m_last = m_chunks.empty() ? nullptr : m_chunks.back().get();
        noteLastMoved();
    }
    ChunkList& operator=(const ChunkList& other) {
        if (this != &other) {
            ChunkList copy(other);
            swap(copy);
        }
        return *this;
    }
    ChunkList(ChunkList&& other) noexcept { swap(other); }
    ChunkList& operator=(ChunkList&& other) noexcept {
        ChunkList taken(std::move(other));
        swap(taken);
        return *this;
    }
    void swap(ChunkList& other) noexcept {
        m_chunks.swap(other.m_chunks);
        m_starts.swap(other.m_starts);
        std::swap(m_last, other.m_last);
        std::swap(m_size, other.m_size);
        std::swap(m_room, other.m_room);
    }

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const T& operator[](size_t i) const { return m_starts[i / Limit][i % Limit]; }
    const T& back() const { return m_last->back(); }
    // The last item, to change in place; its chunk is this list's alone.
    T& lastItem() {
        ownLast();
        return m_last->back();
    }

    // Chunk k holds items [k * Limit, k * Limit + chunkSize(k)).
    size_t chunkCount() const { return m_chunks.size(); }
    const T* chunk(size_t k) const { return m_starts[k]; }
    size_t chunkSize(size_t k) const { return m_chunks[k]->size(); }

    // Room in the first chunk for `items` (at most a chunk's worth), for a caller that knows
    // how many come.
    void reserve(size_t items) {
        if (m_chunks.size() > 1) return;
        if (m_chunks.empty()) addChunk(0);
        ownLast();
        makeRoom(*m_last, std::min(items, Limit), Limit);
        noteLastMoved();
    }
    void push_back(const T& v) {
        if (m_size == m_room) makeRoomFor(1);
        m_last->push_back(v);
        ++m_size;
    }
    void pop_back() {
        ownLast();
        m_last->pop_back();
        --m_size;
        if (!m_last->empty()) return;
        m_chunks.pop_back();
        m_starts.pop_back();
        m_last = m_chunks.empty() ? nullptr : m_chunks.back().get();
        noteLastMoved();
    }
    // Copies `count` items onto the end.
    void append(const T* items, size_t count) {
        while (count > 0) {
            if (m_size == m_room) makeRoomFor(count);
            const size_t take = std::min(count, m_room - m_size);
            m_last->insert(m_last->end(), items, items + take);
            m_size += take;
            items += take;
            count -= take;
        }
    }
    // Empties the list; the first chunk keeps its room, as a cleared vector does.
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

private:
    void addChunk(size_t room) {
        m_chunks.push_back(std::make_shared<std::vector<T>>());
        m_last = m_chunks.back().get();
        m_last->reserve(room);
        m_starts.push_back(m_last->data());
        noteLastMoved();
    }
    // Room for at least one more item, and for `wanted` if the last chunk can hold them.
    void makeRoomFor(size_t wanted) {
        if (m_chunks.empty() || m_last->size() == Limit) {
            // The first chunk starts small; later ones are a long list's and take a whole chunk.
            addChunk(m_chunks.empty() ? std::min(wanted, Limit) : Limit);
            return;
        }
        ownLast();
        makeRoom(*m_last, m_last->size() + wanted, Limit);
        noteLastMoved();
    }
    void ownLast() {
        if (m_chunks.back().use_count() == 1) return;
        m_chunks.back() = std::make_shared<std::vector<T>>(*m_chunks.back());
        m_last = m_chunks.back().get();
        noteLastMoved();
    }
    void noteLastMoved() {
        if (!m_last) {
            m_room = 0;
            return;
        }
        m_starts.back() = m_last->data();
        m_room = (m_chunks.size() - 1) * Limit + m_last->capacity();
    }

    std::vector<std::shared_ptr<std::vector<T>>> m_chunks;
    std::vector<const T*> m_starts;  // each chunk's items, for reading without indirection
    std::vector<T>* m_last = nullptr;
    size_t m_size = 0;
    size_t m_room = 0;  // items the chunks hold before another must be made or grown
};

}  // namespace chunks

// One value a row, in chunks of kChunkRows rows.
template <class T>
class ChunkedArray : public chunks::ChunkList<T, chunks::kChunkRows> {
public:
    using const_iterator = chunks::IndexIterator<ChunkedArray>;

    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, this->size()}; }

    // Moves the items of `other` onto the end and empties it (its first chunk keeps its room and
    // goes where `other` goes).
    void appendRows(ChunkedArray&& other) {
        if (this->empty())
            this->swap(other);
        else
            for (size_t k = 0; k < other.chunkCount(); ++k)
                this->append(other.chunk(k), other.chunkSize(k));
        other.clear();
    }
};

// One bit a row, in chunks of kChunkRows bits; bits past the end are kept zero.
class ChunkedBits {
public:
    using const_iterator = chunks::IndexIterator<ChunkedBits>;

    ChunkedBits() = default;
    ChunkedBits(size_t count, bool value) {
        for (size_t i = 0; i < count; i += 64) {
            const unsigned n = unsigned(std::min<size_t>(64, count - i));
            appendWord(value ? (n == 64 ? ~quint64(0) : (quint64(1) << n) - 1) : 0, n);
        }
    }

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    bool operator[](size_t i) const { return (m_words[i >> 6] >> (i & 63)) & 1u; }
    bool back() const { return (*this)[m_size - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, m_size}; }

    // The set bits among [from, to).
    size_t count(size_t from, size_t to) const {
        size_t n = 0;
        while (from < to && (from & 63) != 0) n += (*this)[from++] ? 1 : 0;
        for (; from + 64 <= to; from += 64) n += size_t(__builtin_popcountll(m_words[from >> 6]));
        for (; from < to; ++from) n += (*this)[from] ? 1 : 0;
        return n;
    }

    void reserve(size_t bits) { m_words.reserve((bits + 63) / 64); }
    void push_back(bool bit) {
        const unsigned at = unsigned(m_size & 63);
        if (at == 0)
            m_words.push_back(quint64(bit));
        else if (bit)
            m_words.lastItem() |= quint64(1) << at;
        ++m_size;
    }
    void pop_back() {
        --m_size;
        const unsigned at = unsigned(m_size & 63);
        if (at == 0)
            m_words.pop_back();
        else
            m_words.lastItem() &= ~(quint64(1) << at);
    }
    // Copies the bits of `other` onto the end, a word at a time, and empties it.
    void appendRows(ChunkedBits&& other) {
        if (m_size == 0) {
            std::swap(m_words, other.m_words);
            std::swap(m_size, other.m_size);
        } else {
            for (size_t w = 0; w < other.m_words.size(); ++w)
                appendWord(other.m_words[w], unsigned(std::min<size_t>(64, other.m_size - 64 * w)));
        }
        other.m_words.clear();
        other.m_size = 0;
    }

private:
    // `count` bits (1 to 64) from the low end of `word`, whose higher bits are zero.
    void appendWord(quint64 word, unsigned count) {
        const unsigned at = unsigned(m_size & 63);
        if (at == 0) {
            m_words.push_back(word);
        } else {
            m_words.lastItem() |= word << at;
            if (count > 64 - at) m_words.push_back(word >> (64 - at));
        }
        m_size += count;
    }

    chunks::ChunkList<quint64, chunks::kChunkRows / 64> m_words;
    size_t m_size = 0;
};
