#include "lists/view/ListFilter.h"

#include <cmath>

#include "lists/storage/ListData.h"
#include "lists/view/ParallelRows.h"
#include "util/NumberText.h"
#include "util/TypedDateTime.h"

namespace {

// Equal as the grid shows them: an amount computed as 254.99999999999997 reads "255" and must be
// found by typing 255.
bool sameNumber(double a, double b) {
    if (a == b) return true;
    return std::fabs(a - b) <= 1e-12 * std::max(std::fabs(a), std::fabs(b));
}

// A prefix of "yyyy-MM-dd HH:mm:ss" as the leading digits of the packed yyyyMMddHHmmss: "2026-1"
// is the five digits 20261, so a cell matches when its packed value divided by 10^9 is 20261.
ListFilter::DatePrefix datePrefix(const QString& typed) {
    static const char pattern[] = "0000-00-00 00:00:00";
    ListFilter::DatePrefix p;
    if (typed.size() > 19) return p;
    qint64 value = 0;
    int digits = 0;
    for (qsizetype i = 0; i < typed.size(); ++i) {
        const char16_t c = typed[i].unicode();
        if (pattern[i] == '0') {
            if (c < u'0' || c > u'9') return p;
            value = value * 10 + (c - u'0');
            ++digits;
        } else if (c != char16_t(pattern[i])) {
            return p;
        }
    }
    p.digits = digits;
    p.value = value;
    p.divisor = 1;
    for (int i = digits; i < 14; ++i) p.divisor *= 10;
    return p;
}

}  // namespace

ListFilter::Outcome ListFilter::make(const ListData& data, int column, const QString& value,
                                     ListFilter* out) {
    ListFilter f;
    f.m_column = column;
    f.m_kind = data.columnKind(column);
    f.m_value = value;
    switch (f.m_kind) {
        case ColumnKind::Text:
            break;
        case ColumnKind::Integer:
        case ColumnKind::Real: {
            const std::optional<double> n = parseNumber(value);
            if (!n) return Outcome::NeedsValue;
            f.m_number = *n;
            break;
        }
        case ColumnKind::DateTime: {
            if (value.isEmpty()) return Outcome::NeedsValue;
            f.m_datePrefix = datePrefix(halfWidth(value));
            if (f.m_datePrefix.digits >= 0) break;
            // "2026/12/24" or "12-24 9:00" means that moment; a text no reading fits is asked
            // again instead of emptying the list.
            const std::optional<TypedDateTime> typed =
                readTypedDateTime(value, QDate::currentDate().year());
            if (!typed) return Outcome::NeedsDate;
            const QString shown =
                typed->at.toString(typed->hasSeconds ? QStringLiteral("yyyy-MM-dd HH:mm:ss")
                                   : typed->hasTime  ? QStringLiteral("yyyy-MM-dd HH:mm")
                                                     : QStringLiteral("yyyy-MM-dd"));
            f.m_datePrefix = datePrefix(shown);
            break;
        }
        case ColumnKind::Other:
            return Outcome::NotFilterable;
    }
    *out = std::move(f);
    return Outcome::Ready;
}

std::vector<int> ListFilter::select(const ListData& data,
                                    const std::vector<int>* candidates) const {
    const ListData::Column& col = data.column(m_column);
    const ChunkedBits& nulls = col.nulls;
    const int n = data.rowCount();
    switch (m_kind) {
        case ColumnKind::Text: {
            // Case folding costs most of the time; a value without letters needs none.
            const bool caseless = m_value.toCaseFolded() == m_value && m_value.toUpper() == m_value;
            const Qt::CaseSensitivity cs = caseless ? Qt::CaseSensitive : Qt::CaseInsensitive;
            const TextColumn& texts = col.texts;
            if (texts.isDictionary()) {
                // Each distinct value is tested once; the rows only look up their code.
                std::vector<char> hit(texts.distinctCount());
                for (size_t i = 0; i < hit.size(); ++i)
                    hit[i] = texts.distinct(i).contains(m_value, cs) ? 1 : 0;
                const ChunkedArray<quint16>& codes = texts.codes();
                return parallelrows::select(n, candidates,
                                            [&](size_t r) { return !nulls[r] && hit[codes[r]]; });
            }
            return parallelrows::select(n, candidates, [&](size_t r) {
                return !nulls[r] && texts.at(r).contains(m_value, cs);
            });
        }
        case ColumnKind::Integer:
            return parallelrows::select(n, candidates, [&](size_t r) {
                return !nulls[r] && double(col.integers[r]) == m_number;
            });
        case ColumnKind::Real:
            return parallelrows::select(n, candidates, [&](size_t r) {
                return !nulls[r] && sameNumber(col.reals[r], m_number);
            });
        case ColumnKind::DateTime: {
            const DatePrefix p = m_datePrefix;
            if (p.digits < 0) return {};
            return parallelrows::select(n, candidates, [&](size_t r) {
                return !nulls[r] && col.integers[r] / p.divisor == p.value;
            });
        }
        case ColumnKind::Other:
            break;
    }
    return parallelrows::select(n, candidates, [](size_t) { return true; });
}
