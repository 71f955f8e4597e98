#pragma once

#include <QHash>
#include <QString>
#include <QStringView>
#include <vector>

// The texts of one list column, a million cells in a few flat arrays instead of a QString each.
// The column starts as a dictionary: a 16-bit code per row into its distinct values, which is
// what a status, a type or a car model costs. Once the distinct values are too many for that to
// pay (more than half the rows, or more than the codes can number), it turns for good into one
// UTF-16 buffer with the start of every row's text. Either way a cell reads as a QStringView into
// the column, valid while the column is not changed.
class TextColumn {
public:
    // Distinct values a dictionary may hold: what a 16-bit code numbers.
    static constexpr size_t kMaxDistinct = 65536;
    // Rows a dictionary sees before its share of distinct values is judged.
    static constexpr size_t kJudgeAfterRows = 8192;

    // Rows a batch of a load needs before its share of distinct values decides the column's
    // shape for the rest of the load.
    static constexpr size_t kJudgeBatchAfterRows = 4096;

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
    QStringView at(size_t row) const { return entry(m_dictionary ? size_t(m_codes[row]) : row); }

    bool isDictionary() const { return m_dictionary; }
    // Dictionary only: the code of a row, and the distinct values the codes stand for.
    quint16 code(size_t row) const { return m_codes[row]; }
    const std::vector<quint16>& codes() const { return m_codes; }
    size_t distinctCount() const { return m_offsets.size() - 1; }
    QStringView distinct(size_t i) const { return entry(i); }

    // Moves the rows of `batch` onto the end; the arrays grow geometrically.
    void appendRows(TextColumn&& batch);
    // Whether appendRows(batch) would keep the arrays where they are: no growth of the large ones
    // and no turn into a plain column, which both copy every row.
    bool fitsInPlace(const TextColumn& batch) const;
    // A copy of the rows with room for `rows` rows and `chars` characters in all.
    TextColumn withRoom(size_t rows, size_t chars) const;
    size_t charCount() const { return m_chars.size(); }
    // Where every text of the column lies: at(row) is a view into it.
    const char16_t* chars() const { return m_chars.data(); }

    // Plain only: asks the processor for a row's start, then (once that has come) for its text,
    // for a caller that is about to read many rows out of order.
    void prefetchStart(size_t row) const { __builtin_prefetch(m_offsets.data() + row); }
    void prefetchText(size_t row) const { __builtin_prefetch(m_chars.data() + m_offsets[row]); }

private:
    QStringView entry(size_t i) const {
        return QStringView(m_chars.data() + m_offsets[i],
                           qsizetype(m_offsets[i + 1] - m_offsets[i]));
    }
    void pushEntry(QStringView text);
    // Whether `distinct` values over `rows` rows are too many for a dictionary.
    static bool tooManyDistinct(size_t distinct, size_t rows);
    void becomePlain();

    // Plain: row r's text is m_chars[m_offsets[r], m_offsets[r + 1]). Dictionary: the same for
    // distinct value i, and m_codes holds each row's i.
    std::vector<char16_t> m_chars;
    std::vector<quint32> m_offsets{0};
    std::vector<quint16> m_codes;
    QHash<QString, quint16> m_lookup;  // dictionary only: value -> code
    size_t m_rows = 0;
    bool m_dictionary = true;
};
