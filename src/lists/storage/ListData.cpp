#include "lists/storage/ListData.h"

#include <QDateTime>
#include <QStringDecoder>
#include <charconv>
#include <cmath>

#include "util/NumberText.h"

namespace {

// "yyyy-MM-dd HH:mm:ss" read by hand: QDateTime::fromString costs microseconds a cell, which a
// million-row list cannot afford.
template <class Char>
bool parseFixedDateTime(const Char* s, qsizetype size, qint64* packed) {
    if (size != 19 && size != 10) return false;
    static const char pattern[] = "0000-00-00 00:00:00";
    qint64 value = 0;
    for (qsizetype i = 0; i < 19; ++i) {
        if (i >= size) {
            value *= (pattern[i] == '0') ? 10 : 1;
            continue;
        }
        const auto c = char16_t(s[i]);
        if (pattern[i] == '0') {
            if (c < u'0' || c > u'9') return false;
            value = value * 10 + (c - u'0');
        } else if (c != char16_t(pattern[i]) && !(i == 10 && c == u'T')) {
            return false;
        }
    }
    *packed = value;
    return true;
}

bool parseFixedDateTime(const QString& s, qint64* packed) {
    return parseFixedDateTime(s.utf16(), s.size(), packed);
}

bool toPacked(const QVariant& v, qint64* packed) {
    switch (v.metaType().id()) {
        case QMetaType::QDateTime:
            if (!v.toDateTime().isValid()) return false;
            *packed = ListData::packDateTime(v.toDateTime());
            return true;
        case QMetaType::QDate:
            if (!v.toDate().isValid()) return false;
            *packed = ListData::packDateTime(QDateTime(v.toDate(), QTime(0, 0)));
            return true;
        default: {
            const QString s = v.toString().trimmed();
            if (parseFixedDateTime(s, packed)) return true;
            const QDateTime dt = QDateTime::fromString(s, Qt::ISODate);
            if (!dt.isValid()) return false;
            *packed = ListData::packDateTime(dt);
            return true;
        }
    }
}

// An empty cell that is not NULL stays a non-null empty string, as the driver gave it.
QString ownText(QStringView v) {
    return v.isEmpty() ? QStringLiteral("") : v.toString();
}

}  // namespace

qint64 ListData::packDateTime(const QDateTime& dt) {
    const QDate d = dt.date();
    const QTime t = dt.time();
    return ((qint64(d.year()) * 100 + d.month()) * 100 + d.day()) * 1000000 +
           (t.hour() * 100 + t.minute()) * 100 + t.second();
}

QDateTime ListData::unpackDateTime(qint64 packed) {
    const int time = int(packed % 1000000);
    const qint64 date = packed / 1000000;
    return QDateTime(QDate(int(date / 10000), int(date / 100 % 100), int(date % 100)),
                     QTime(time / 10000, time / 100 % 100, time % 100));
}

void formatPackedDateTime(qint64 packed, char out[19]) {
    static const char pattern[] = "0000-00-00 00:00:00";
    for (int i = 18; i >= 0; --i) {
        if (pattern[i] == '0') {
            out[i] = char('0' + packed % 10);
            packed /= 10;
        } else {
            out[i] = pattern[i];
        }
    }
}

void ListData::addColumn(const QString& name, ColumnKind kind) {
    Column c;
    c.name = name;
    c.kind = kind;
    m_columns.push_back(std::move(c));
}

void ListData::reserve(int rows) {
    for (Column& c : m_columns) {
        c.nulls.reserve(size_t(rows));
        switch (c.kind) {
            case ColumnKind::Text:
                c.texts.reserve(size_t(rows));
                break;
            case ColumnKind::Integer:
            case ColumnKind::DateTime:
                c.integers.reserve(size_t(rows));
                break;
            case ColumnKind::Real:
                c.reals.reserve(size_t(rows));
                break;
            case ColumnKind::Other:
                c.others.reserve(size_t(rows));
                break;
        }
    }
}

void ListData::append(int column, const QVariant& value) {
    Column& c = m_columns[size_t(column)];
    bool null = !value.isValid() || value.isNull();
    switch (c.kind) {
        case ColumnKind::Text:
            c.texts.append(null ? QString() : value.toString());
            break;
        case ColumnKind::Integer: {
            bool ok = false;
            const qint64 n = null ? 0 : value.toLongLong(&ok);
            null = null || !ok;
            c.integers.push_back(null ? 0 : n);
            break;
        }
        case ColumnKind::Real: {
            bool ok = false;
            const double d = null ? 0 : value.toDouble(&ok);
            null = null || !ok || std::isnan(d);
            c.reals.push_back(null ? 0 : d);
            break;
        }
        case ColumnKind::DateTime: {
            qint64 packed = 0;
            null = null || !toPacked(value, &packed);
            c.integers.push_back(null ? 0 : packed);
            break;
        }
        case ColumnKind::Other:
            c.others.push_back(null ? QVariant() : value);
            break;
    }
    c.nulls.push_back(null);
}

void ListData::appendText(int column, const char* utf8, int size) {
    Column& c = m_columns[size_t(column)];
    if (!utf8) {
        append(column, QVariant());
        return;
    }
    const char* end = utf8 + size;
    switch (c.kind) {
        case ColumnKind::Text: {
            // Decoded into one buffer of this thread's: a QString a cell costs an allocation.
            thread_local std::vector<QChar> buffer;
            thread_local QStringDecoder decoder(QStringDecoder::Utf8);
            if (buffer.size() < size_t(size)) buffer.resize(size_t(size) * 2);
            const QChar* last = decoder.appendToBuffer(buffer.data(), QByteArrayView(utf8, size));
            c.texts.append(QStringView(buffer.data(), last - buffer.data()));
            c.nulls.push_back(false);
            return;
        }
        case ColumnKind::Integer: {
            qint64 n = 0;
            const auto r = std::from_chars(utf8, end, n);
            if (r.ec != std::errc() || r.ptr != end) break;  // not an integer: as QVariant reads it
            c.integers.push_back(n);
            c.nulls.push_back(false);
            return;
        }
        case ColumnKind::Real: {
            // from_chars ignores the C locale, which may want a decimal comma.
            double d = 0;
            const auto r = std::from_chars(utf8, end, d);
            if (r.ec != std::errc() || r.ptr != end) break;
            const bool null = std::isnan(d);
            c.reals.push_back(null ? 0 : d);
            c.nulls.push_back(null);
            return;
        }
        case ColumnKind::DateTime: {
            qint64 packed = 0;
            if (!parseFixedDateTime(utf8, size, &packed)) break;
            c.integers.push_back(packed);
            c.nulls.push_back(false);
            return;
        }
        case ColumnKind::Other:
            break;
    }
    append(column, QString::fromUtf8(utf8, size));
}

void ListData::appendText(int column, QStringView text) {
    Column& c = m_columns[size_t(column)];
    qint64 packed = 0;
    if (c.kind == ColumnKind::Text) {
        c.texts.append(text);
    } else if (c.kind == ColumnKind::DateTime &&
               parseFixedDateTime(text.utf16(), text.size(), &packed)) {
        c.integers.push_back(packed);
    } else {
        append(column, text.isEmpty() ? QStringLiteral("") : text.toString());
        return;
    }
    c.nulls.push_back(false);
}

void ListData::appendString(int column, const QString& text) {
    Column& c = m_columns[size_t(column)];
    if (c.kind != ColumnKind::Text) {
        append(column, text.isNull() ? QStringLiteral("") : text);
        return;
    }
    c.texts.append(text);
    c.nulls.push_back(false);
}

void ListData::appendInteger(int column, qint64 value) {
    Column& c = m_columns[size_t(column)];
    if (c.kind != ColumnKind::Integer) {
        append(column, value);
        return;
    }
    c.integers.push_back(value);
    c.nulls.push_back(false);
}

void ListData::appendReal(int column, double value) {
    Column& c = m_columns[size_t(column)];
    if (c.kind != ColumnKind::Real) {
        append(column, value);
        return;
    }
    const bool null = std::isnan(value);
    c.reals.push_back(null ? 0 : value);
    c.nulls.push_back(null);
}

void ListData::appendPackedDateTime(int column, qint64 packed) {
    Column& c = m_columns[size_t(column)];
    if (c.kind != ColumnKind::DateTime) {
        append(column, unpackDateTime(packed));
        return;
    }
    c.integers.push_back(packed);
    c.nulls.push_back(false);
}

void ListData::dropPendingRow() {
    for (Column& c : m_columns) {
        if (c.nulls.size() <= size_t(m_rowCount)) continue;  // no cell of the row yet
        c.nulls.pop_back();
        switch (c.kind) {
            case ColumnKind::Text:
                c.texts.dropLast();
                break;
            case ColumnKind::Integer:
            case ColumnKind::DateTime:
                c.integers.pop_back();
                break;
            case ColumnKind::Real:
                c.reals.pop_back();
                break;
            case ColumnKind::Other:
                c.others.pop_back();
                break;
        }
    }
}

bool ListData::sameRow(int row, const ListData& other, int otherRow) const {
    const size_t r = size_t(row), o = size_t(otherRow);
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const Column& a = m_columns[i];
        const Column& b = other.m_columns[i];
        if (a.nulls[r] != b.nulls[o]) return false;
        if (a.nulls[r]) continue;
        switch (a.kind) {
            case ColumnKind::Text:
                if (a.texts.at(r) != b.texts.at(o)) return false;
                break;
            case ColumnKind::Integer:
            case ColumnKind::DateTime:
                if (a.integers[r] != b.integers[o]) return false;
                break;
            case ColumnKind::Real:
                if (a.reals[r] != b.reals[o]) return false;
                break;
            case ColumnKind::Other:
                if (a.others[r] != b.others[o]) return false;
                break;
        }
    }
    return true;
}

size_t ListData::cellHash(int row, int c) const {
    const Column& column = m_columns[size_t(c)];
    const size_t r = size_t(row);
    if (column.nulls[r]) return 0;
    switch (column.kind) {
        case ColumnKind::Text:
            return qHash(column.texts.at(r));
        case ColumnKind::Integer:
        case ColumnKind::DateTime:
            return qHash(column.integers[r]);
        case ColumnKind::Real:
            return qHash(column.reals[r]);
        case ColumnKind::Other:
            return qHash(column.others[r].toString());
    }
    return 0;
}

ListData ListData::emptyCopy() const {
    ListData out;
    for (const Column& c : m_columns) out.addColumn(c.name, c.kind);
    return out;
}

void ListData::appendRows(ListData&& batch) {
    Q_ASSERT(batch.columnCount() == columnCount());
    for (size_t i = 0; i < m_columns.size(); ++i) {
        Column& to = m_columns[i];
        Column& from = batch.m_columns[i];
        to.texts.appendRows(std::move(from.texts));
        to.integers.appendRows(std::move(from.integers));
        to.reals.appendRows(std::move(from.reals));
        to.others.appendRows(std::move(from.others));
        to.nulls.appendRows(std::move(from.nulls));
    }
    m_rowCount += batch.m_rowCount;
    batch.m_rowCount = 0;
}

bool ListData::fitsInPlace(const ListData& batch) const {
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (!m_columns[i].texts.fitsInPlace(batch.m_columns[i].texts)) return false;
    }
    return true;
}

void ListData::settleTextShapes() {
    for (Column& c : m_columns) {
        if (c.kind == ColumnKind::Text) c.texts.settleShape();
    }
}

void ListData::startLike(const ListData& previousBatch) {
    for (size_t i = 0; i < m_columns.size(); ++i) {
        Column& c = m_columns[i];
        if (c.kind == ColumnKind::Text && c.texts.size() == 0 &&
            !previousBatch.m_columns[i].texts.isDictionary())
            c.texts.makePlain();
    }
}

int ListData::columnIndex(const QString& name) const {
    const QString wanted = name.trimmed();
    for (int i = 0; i < columnCount(); ++i)
        if (m_columns[size_t(i)].name.compare(wanted, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QVariant ListData::value(int row, int c) const {
    const Column& col = m_columns[size_t(c)];
    const size_t r = size_t(row);
    if (col.nulls[r]) return {};
    switch (col.kind) {
        case ColumnKind::Text:
            return ownText(col.texts.at(r));
        case ColumnKind::Integer:
            return col.integers[r];
        case ColumnKind::Real:
            return col.reals[r];
        case ColumnKind::DateTime:
            return unpackDateTime(col.integers[r]);
        case ColumnKind::Other:
            return col.others[r];
    }
    return {};
}

QString ListData::text(int row, int c) const {
    const Column& col = m_columns[size_t(c)];
    const size_t r = size_t(row);
    if (col.nulls[r]) return {};
    switch (col.kind) {
        case ColumnKind::Text:
            return ownText(col.texts.at(r));
        case ColumnKind::Integer:
            return QString::number(col.integers[r]);
        case ColumnKind::Real:
            return numberText(col.reals[r]);
        case ColumnKind::DateTime: {
            char buffer[19];
            formatPackedDateTime(col.integers[r], buffer);
            return QString::fromLatin1(buffer, 19);
        }
        case ColumnKind::Other:
            return col.others[r].toString();
    }
    return {};
}
