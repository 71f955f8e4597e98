#include "lists/storage/TextColumn.h"

#include <QtGlobal>
#include <algorithm>
#include <climits>

using chunks::kChunkRows;
using chunks::kRowMask;

TextColumn::TextColumn(const TextColumn& other)
    : m_chars(other.m_chars),
      m_offsets(other.m_offsets),
      m_codes(other.m_codes),
      m_lookup(other.m_lookup),
      m_rows(other.m_rows),
      m_dictionary(other.m_dictionary) {
    m_chunks.reserve(other.m_chunks.size());
    m_views.reserve(other.m_chunks.size());
    for (const std::shared_ptr<Chunk>& c : other.m_chunks) {
        // A full chunk never changes again; the last one may.
        m_chunks.push_back(c->rows() == kChunkRows ? c : std::make_shared<Chunk>(*c));
        m_views.push_back({m_chunks.back()->offsets.data(), m_chunks.back()->chars.data()});
    }
}

TextColumn& TextColumn::operator=(const TextColumn& other) {
    if (this != &other) {
        TextColumn copy(other);
        swap(copy);
    }
    return *this;
}

TextColumn& TextColumn::operator=(TextColumn&& other) noexcept {
    TextColumn taken(std::move(other));
    swap(taken);
    return *this;
}

void TextColumn::swap(TextColumn& other) noexcept {
    m_chars.swap(other.m_chars);
    m_offsets.swap(other.m_offsets);
    m_codes.swap(other.m_codes);
    m_lookup.swap(other.m_lookup);
    m_chunks.swap(other.m_chunks);
    m_views.swap(other.m_views);
    std::swap(m_rows, other.m_rows);
    std::swap(m_dictionary, other.m_dictionary);
}

bool TextColumn::tooManyDistinct(size_t distinct, size_t rows) {
    return distinct > kMaxDistinct || (rows >= kJudgeAfterRows && distinct * 2 > rows);
}

void TextColumn::reserve(size_t rows) {
    if (m_dictionary) {
        m_codes.reserve(rows);
    } else if (m_chunks.size() <= 1) {
        chunks::makeRoom(lastChunk().offsets, std::min(rows, kChunkRows) + 1, kChunkRows + 1);
        noteLastChunk();
    }
}

void TextColumn::addValue(QStringView text) {
    m_chars.insert(m_chars.end(), text.utf16(), text.utf16() + text.size());
    m_offsets.push_back(quint32(m_chars.size()));
}

TextColumn::Chunk& TextColumn::lastChunk() {
    // Only full chunks are ever shared (see the copy), and a full one takes no more rows.
    if (m_chunks.size() * kChunkRows == m_rows) {
        auto c = std::make_shared<Chunk>();
        if (!m_chunks.empty()) {
            // A long list's next rows: a chunk's worth, with about the texts the last one had.
            const size_t chars = m_chunks.back()->chars.size();
            c->offsets.reserve(kChunkRows + 1);
            c->chars.reserve(chars + chars / 8);
        }
        m_chunks.push_back(std::move(c));
        m_views.push_back({});
    }
    return *m_chunks.back();
}

void TextColumn::noteLastChunk() {
    const Chunk& c = *m_chunks.back();
    m_views.back() = {c.offsets.data(), c.chars.data()};
}

void TextColumn::pushPlain(QStringView text) {
    Chunk& c = lastChunk();
    // 32-bit starts keep a cell at 4 bytes; 8 GB of text in one chunk is beyond any list here.
    if (c.chars.size() + size_t(text.size()) > UINT_MAX) qFatal("TextColumn: chunk too large");
    c.chars.insert(c.chars.end(), text.utf16(), text.utf16() + text.size());
    chunks::makeRoom(c.offsets, c.offsets.size() + 1, kChunkRows + 1);
    c.offsets.push_back(quint32(c.chars.size()));
    ++m_rows;
    noteLastChunk();
}

void TextColumn::pushPlain(const quint32* offsets, const char16_t* chars, size_t count) {
    while (count > 0) {
        Chunk& c = lastChunk();
        const size_t take = std::min(count, kChunkRows - c.rows());
        const size_t base = c.chars.size();
        if (base + (offsets[take] - offsets[0]) > UINT_MAX) qFatal("TextColumn: chunk too large");
        c.chars.insert(c.chars.end(), chars + offsets[0], chars + offsets[take]);
        chunks::makeRoom(c.offsets, c.offsets.size() + take, kChunkRows + 1);
        for (size_t i = 1; i <= take; ++i)
            c.offsets.push_back(quint32(base + (offsets[i] - offsets[0])));
        m_rows += take;
        noteLastChunk();
        offsets += take;
        count -= take;
    }
}

void TextColumn::append(const QString& text) {
    if (m_dictionary) {
        const auto it = m_lookup.constFind(text);
        if (it != m_lookup.constEnd()) {
            m_codes.push_back(*it);
            ++m_rows;
            return;
        }
        if (!tooManyDistinct(distinctCount() + 1, m_rows + 1)) {
            const quint16 code = quint16(distinctCount());
            m_lookup.insert(text, code);
            addValue(text);
            m_codes.push_back(code);
            ++m_rows;
            return;
        }
        becomePlain();
    }
    pushPlain(text);
}

void TextColumn::append(QStringView text) {
    if (m_dictionary) {
        // Looked up through a QString over the caller's characters: no copy unless it is new.
        const QString key =
            QString::fromRawData(reinterpret_cast<const QChar*>(text.utf16()), text.size());
        const auto it = m_lookup.constFind(key);
        if (it != m_lookup.constEnd()) {
            m_codes.push_back(*it);
            ++m_rows;
            return;
        }
        append(text.toString());
        return;
    }
    pushPlain(text);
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
        m_offsets.pop_back();
        m_chars.resize(m_offsets.back());
        return;
    }
    if (m_chunks.back().use_count() > 1)
        m_chunks.back() = std::make_shared<Chunk>(*m_chunks.back());
    Chunk& c = *m_chunks.back();
    c.offsets.pop_back();
    c.chars.resize(c.offsets.back());
    if (c.rows() == 0) {
        m_chunks.pop_back();
        m_views.pop_back();
    } else {
        noteLastChunk();
    }
}

void TextColumn::becomePlain() {
    if (!m_dictionary) return;
    const ChunkedArray<quint16> codes = std::move(m_codes);
    const std::vector<char16_t> values = std::move(m_chars);
    const std::vector<quint32> offsets = std::move(m_offsets);
    m_chars = {};
    m_offsets = {0};
    QHash<QString, quint16>().swap(m_lookup);
    m_dictionary = false;
    m_rows = 0;
    for (size_t k = 0; k < codes.chunkCount(); ++k) {
        const quint16* code = codes.chunk(k);
        const size_t rows = codes.chunkSize(k);
        // Each chunk's texts are counted first: its buffer is made once, at its size.
        size_t total = 0;
        for (size_t i = 0; i < rows; ++i) total += offsets[code[i] + 1] - offsets[code[i]];
        if (total > UINT_MAX) qFatal("TextColumn: chunk too large");
        auto c = std::make_shared<Chunk>();
        c->offsets.reserve((k == 0 ? rows : kChunkRows) + 1);
        c->chars.reserve(total);
        for (size_t i = 0; i < rows; ++i) {
            c->chars.insert(c->chars.end(), values.data() + offsets[code[i]],
                            values.data() + offsets[code[i] + 1]);
            c->offsets.push_back(quint32(c->chars.size()));
        }
        m_chunks.push_back(std::move(c));
        m_views.push_back({m_chunks.back()->offsets.data(), m_chunks.back()->chars.data()});
        m_rows += rows;
    }
}

void TextColumn::appendRows(TextColumn&& batch) {
    if (batch.m_rows == 0) return;
    if (m_rows == 0) {
        swap(batch);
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
            addValue(it.key());
            remap[*it] = code;
        }
        if (fits) {
            for (size_t k = 0; k < batch.m_codes.chunkCount(); ++k) {
                const quint16* codes = batch.m_codes.chunk(k);
                for (size_t i = 0; i < batch.m_codes.chunkSize(k); ++i)
                    m_codes.push_back(remap[codes[i]]);
            }
            m_rows += batch.m_rows;
            batch = TextColumn();
            return;
        }
        // The values added before it stopped stay unused until becomePlain() drops them.
    }
    becomePlain();
    if (batch.m_dictionary) {
        for (size_t k = 0; k < batch.m_codes.chunkCount(); ++k) {
            const quint16* codes = batch.m_codes.chunk(k);
            for (size_t i = 0; i < batch.m_codes.chunkSize(k); ++i)
                pushPlain(batch.entry(codes[i]));
        }
    } else {
        for (const std::shared_ptr<Chunk>& c : batch.m_chunks)
            pushPlain(c->offsets.data(), c->chars.data(), c->rows());
    }
    batch = TextColumn();
}

bool TextColumn::fitsInPlace(const TextColumn& batch) const {
    if (m_rows == 0 || batch.m_rows == 0 || !m_dictionary) return true;
    if (!batch.m_dictionary) return false;
    size_t added = 0;
    for (auto it = batch.m_lookup.constBegin(); it != batch.m_lookup.constEnd(); ++it)
        added += m_lookup.contains(it.key()) ? 0 : 1;
    return !tooManyDistinct(distinctCount() + added, m_rows + batch.m_rows);
}

bool TextColumn::settleShape() {
    if (m_dictionary && m_rows >= kJudgeBatchAfterRows && distinctCount() * 2 > m_rows)
        becomePlain();
    return !m_dictionary;
}
