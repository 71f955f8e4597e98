#pragma once

#include <QHash>
#include <QString>
#include <QStringView>
#include <memory>
#include <vector>

#include "lists/storage/ChunkedArray.h"

// The texts of one list column, a million cells in a few flat arrays instead of a QString each.
// The column starts as a dictionary: a 16-bit code per row into its distinct values, which is
// what a status, a type or a car model costs. Once the distinct values are too many for that to
// pay (more than half the rows, or more than the codes can number), it turns for good into plain
// texts: each chunk of kChunkRows rows keeps its rows' UTF-16 texts in one buffer with the start
// of every row's text. Either way a cell reads as a QStringView into the column, valid while the
// column is not changed; the rows of a full chunk never move.
class TextColumn {
public:
    // Distinct values a dictionary may hold: what a 16-bit code numbers.
    static constexpr size_t kMaxDistinct = 65536;
    // Rows a dictionary sees before its share of distinct values is judged.
    static constexpr size_t kJudgeAfterRows = 8192;

    // Rows a batch of a load needs before its share of distinct values decides the column's
    // shape for the rest of the load.
    static constexpr size_t kJudgeBatchAfterRows = 4096;

    TextColumn() = default;
    // A copy shares the full chunks of a plain column (see ChunkedArray).
    TextColumn(const TextColumn& other);
    TextColumn& operator=(const TextColumn& other);
    TextColumn(TextColumn&& other) noexcept { swap(other); }
    TextColumn& operator=(TextColumn&& other) noexcept;
    void swap(TextColumn& other) noexcept;

    void reserve(size_t rows);
    // Plain from here on, as a column turns once its values are too many for a dictionary.
    void makePlain() { becomePlain(); }
    // A batch of a load: plain when most of its values are distinct. Done on the loader's
    // thread, so that the window only appends texts and the next batches start plain.
    bool settleShape();
    void append(const QString& text);
    // The same without a QString of its own when the text is already known or goes into the
    // shared buffer.
    void append(QStringView text);
    // Takes the last row back out, and its value too when no other row has it.
    void dropLast();

    size_t size() const { return m_rows; }
    QStringView at(size_t row) const {
        return m_dictionary ? entry(size_t(m_codes[row])) : plainAt(row);
    }

    bool isDictionary() const { return m_dictionary; }
    // Dictionary only: the code of a row, and the distinct values the codes stand for.
    quint16 code(size_t row) const { return m_codes[row]; }
    const ChunkedArray<quint16>& codes() const { return m_codes; }
    size_t distinctCount() const { return m_offsets.size() - 1; }
    QStringView distinct(size_t i) const { return entry(i); }

    // Moves the rows of `batch` onto the end and empties it.
    void appendRows(TextColumn&& batch);
    // Whether appendRows(batch) keeps every row where it is: a dictionary that would turn plain
    // writes every row's text anew.
    bool fitsInPlace(const TextColumn& batch) const;

    // Plain only: the texts of the row's chunk; at(row) is a view into them.
    const char16_t* charsOf(size_t row) const { return m_views[row >> chunks::kChunkBits].chars; }
    // Plain only: asks the processor for a row's start, then (once that has come) for its text,
    // for a caller that is about to read many rows out of order.
    void prefetchStart(size_t row) const {
        __builtin_prefetch(m_views[row >> chunks::kChunkBits].offsets + (row & chunks::kRowMask));
    }
    void prefetchText(size_t row) const {
        const View& v = m_views[row >> chunks::kChunkBits];
        __builtin_prefetch(v.chars + v.offsets[row & chunks::kRowMask]);
    }

private:
    // Up to kChunkRows plain rows: row i's text is chars[offsets[i], offsets[i + 1]).
    struct Chunk {
        std::vector<quint32> offsets{0};
        std::vector<char16_t> chars;
        size_t rows() const { return offsets.size() - 1; }
    };
    struct View {
        const quint32* offsets;
        const char16_t* chars;
    };

    QStringView entry(size_t i) const {
        return QStringView(m_chars.data() + m_offsets[i],
                           qsizetype(m_offsets[i + 1] - m_offsets[i]));
    }
    QStringView plainAt(size_t row) const {
        const View& v = m_views[row >> chunks::kChunkBits];
        const quint32* o = v.offsets + (row & chunks::kRowMask);
        return QStringView(v.chars + o[0], qsizetype(o[1] - o[0]));
    }
    // Dictionary: a new distinct value.
    void addValue(QStringView text);
    // Plain: a row's text, and `count` rows whose texts are chars[offsets[i], offsets[i + 1]).
    void pushPlain(QStringView text);
    void pushPlain(const quint32* offsets, const char16_t* chars, size_t count);
    // The chunk the next plain row goes into, this column's alone.
    Chunk& lastChunk();
    void noteLastChunk();
    // Whether `distinct` values over `rows` rows are too many for a dictionary.
    static bool tooManyDistinct(size_t distinct, size_t rows);
    void becomePlain();

    // Dictionary: the distinct values, value i at m_chars[m_offsets[i], m_offsets[i + 1]), and
    // each row's i in m_codes.
    std::vector<char16_t> m_chars;
    std::vector<quint32> m_offsets{0};
    ChunkedArray<quint16> m_codes;
    QHash<QString, quint16> m_lookup;  // value -> code
    // Plain: the chunks, and where each one's arrays lie for reading.
    std::vector<std::shared_ptr<Chunk>> m_chunks;
    std::vector<View> m_views;
    size_t m_rows = 0;
    bool m_dictionary = true;
};
