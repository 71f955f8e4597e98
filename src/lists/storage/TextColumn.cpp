#include "lists/storage/TextColumn.h"

#include <QtGlobal>
#include <algorithm>
#include <climits>

bool TextColumn::tooManyDistinct(size_t distinct, size_t rows) {
    return distinct > kMaxDistinct || (rows >= kJudgeAfterRows && distinct * 2 > rows);
}

void TextColumn::reserve(size_t rows) {
    if (m_dictionary)
        m_codes.reserve(rows);
    else
        m_offsets.reserve(rows + 1);
}

void TextColumn::pushEntry(QStringView text) {
    // 32-bit starts keep a cell at 4 bytes; 8 GB of text in one column is beyond any list here.
    if (m_chars.size() + size_t(text.size()) > UINT_MAX) qFatal("TextColumn: column too large");
    m_chars.insert(m_chars.end(), text.utf16(), text.utf16() + text.size());
    m_offsets.push_back(quint32(m_chars.size()));
}

void TextColumn::append(const QString& text) {
    ++m_rows;
    if (m_dictionary) {
        const auto it = m_lookup.constFind(text);
        if (it != m_lookup.constEnd()) {
            m_codes.push_back(*it);
            return;
        }
        if (!tooManyDistinct(distinctCount() + 1, m_rows)) {
            const quint16 code = quint16(distinctCount());
            m_lookup.insert(text, code);
            pushEntry(text);
            m_codes.push_back(code);
            return;
        }
        --m_rows;
        becomePlain();
        ++m_rows;
    }
    pushEntry(text);
}

void TextColumn::append(QStringView text) {
    if (m_dictionary) {
        // Looked up through a QString over the caller's characters: no copy unless it is new.
        const QString key =
            QString::fromRawData(reinterpret_cast<const QChar*>(text.utf16()), text.size());
        const auto it = m_lookup.constFind(key);
        if (it != m_lookup.constEnd()) {
            ++m_rows;
            m_codes.push_back(*it);
            return;
        }
        append(text.toString());
        return;
    }
    ++m_rows;
    pushEntry(text);
}

void TextColumn::dropLast() {
    if (m_rows == 0) return;
    --m_rows;
    if (m_dictionary) {
        const quint16 code = m_codes.back();
        m_codes.pop_back();
        // A value that came with this row alone leaves with it: a filter's choices are the
        // values the rows have.
        if (size_t(code) + 1 != distinctCount() ||
            std::find(m_codes.begin(), m_codes.end(), code) != m_codes.end())
            return;
        m_lookup.remove(entry(code).toString());
    }
    m_offsets.pop_back();
    m_chars.resize(m_offsets.back());
}

void TextColumn::becomePlain() {
    if (!m_dictionary) return;
    size_t total = 0;
    for (const quint16 c : m_codes) total += size_t(entry(c).size());
    std::vector<char16_t> chars;
    std::vector<quint32> offsets;
    chars.reserve(total);
    offsets.reserve(std::max(m_codes.capacity(), m_rows) + 1);
    offsets.push_back(0);
    for (const quint16 c : m_codes) {
        const QStringView v = entry(c);
        chars.insert(chars.end(), v.utf16(), v.utf16() + v.size());
        offsets.push_back(quint32(chars.size()));
    }
    m_chars.swap(chars);
    m_offsets.swap(offsets);
    std::vector<quint16>().swap(m_codes);
    QHash<QString, quint16>().swap(m_lookup);
    m_dictionary = false;
}

void TextColumn::appendRows(TextColumn&& batch) {
    if (batch.m_rows == 0) return;
    if (m_rows == 0) {
        *this = std::move(batch);
        batch = TextColumn();
        return;
    }
    if (m_dictionary && batch.m_dictionary) {
        // The batch's values take this column's codes, new ones the next free codes.
        std::vector<quint16> remap(batch.distinctCount());
        bool fits = true;
        for (auto it = batch.m_lookup.constBegin(); it != batch.m_lookup.constEnd(); ++it) {
            const auto found = m_lookup.constFind(it.key());
            if (found != m_lookup.constEnd()) {
                remap[*it] = *found;
                continue;
            }
            if (tooManyDistinct(distinctCount() + 1, m_rows + batch.m_rows)) {
                fits = false;
                break;
            }
            const quint16 code = quint16(distinctCount());
            m_lookup.insert(it.key(), code);
            pushEntry(it.key());
            remap[*it] = code;
        }
        if (fits) {
            for (const quint16 c : batch.m_codes) m_codes.push_back(remap[c]);
            m_rows += batch.m_rows;
            batch = TextColumn();
            return;
        }
        // The values added before it stopped stay unused until becomePlain() drops them.
    }
    becomePlain();
    if (batch.m_dictionary) {
        for (const quint16 c : batch.m_codes) pushEntry(batch.entry(c));
    } else {
        const size_t base = m_chars.size();
        if (base + batch.m_chars.size() > UINT_MAX) qFatal("TextColumn: column too large");
        m_chars.insert(m_chars.end(), batch.m_chars.begin(), batch.m_chars.end());
        for (size_t i = 1; i < batch.m_offsets.size(); ++i)
            m_offsets.push_back(quint32(base + batch.m_offsets[i]));
    }
    m_rows += batch.m_rows;
    batch = TextColumn();
}

bool TextColumn::fitsInPlace(const TextColumn& batch) const {
    if (m_rows == 0 || batch.m_rows == 0) return true;
    if (m_dictionary) {
        if (!batch.m_dictionary) return false;
        size_t added = 0;
        for (auto it = batch.m_lookup.constBegin(); it != batch.m_lookup.constEnd(); ++it)
            added += m_lookup.contains(it.key()) ? 0 : 1;
        // A dictionary's own values are few: only its codes are worth the question.
        return !tooManyDistinct(distinctCount() + added, m_rows + batch.m_rows) &&
               m_codes.size() + batch.m_rows <= m_codes.capacity();
    }
    size_t chars = batch.m_chars.size();
    if (batch.m_dictionary) {
        chars = 0;
        for (const quint16 c : batch.m_codes) chars += size_t(batch.entry(c).size());
    }
    return m_chars.size() + chars <= m_chars.capacity() &&
           m_offsets.size() + batch.m_rows <= m_offsets.capacity();
}

TextColumn TextColumn::withRoom(size_t rows, size_t chars) const {
    TextColumn copy;
    copy.m_rows = m_rows;
    copy.m_dictionary = m_dictionary;
    copy.m_lookup = m_lookup;
    if (m_dictionary) {
        copy.m_chars = m_chars;
        copy.m_offsets = m_offsets;
        copy.m_codes.reserve(std::max(rows, m_codes.size()));
        copy.m_codes.assign(m_codes.begin(), m_codes.end());
    } else {
        copy.m_chars.reserve(std::max(chars, m_chars.size()));
        copy.m_chars.assign(m_chars.begin(), m_chars.end());
        copy.m_offsets.reserve(std::max(rows + 1, m_offsets.size()));
        copy.m_offsets.assign(m_offsets.begin(), m_offsets.end());
    }
    return copy;
}

bool TextColumn::settleShape() {
    if (m_dictionary && m_rows >= kJudgeBatchAfterRows && distinctCount() * 2 > m_rows)
        becomePlain();
    return !m_dictionary;
}
