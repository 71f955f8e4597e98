#include "lists/view/ListSort.h"

#include <QString>
#include <QVariant>

#include "lists/storage/ListData.h"
#include "lists/view/sort/ComparisonSort.h"
#include "lists/view/sort/DictionarySort.h"
#include "lists/view/sort/NumberSort.h"
#include "lists/view/sort/PlainTextSort.h"
#include "lists/view/sort/RepeatedTextSort.h"

using namespace listsort;

namespace {

std::vector<int> sortOthers(const ListData& data, int column, Qt::SortOrder order) {
    const ListData::Column& col = data.column(column);
    std::vector<QString> texts;
    texts.reserve(col.others.size());
    for (const QVariant& v : col.others) texts.push_back(v.toString());
    return sortTexts([&](size_t r) { return QStringView(texts[r]); }, col.nulls, order);
}

}  // namespace

std::vector<int> sortedRows(const ListData& data, int column, Qt::SortOrder order) {
    const ListData::Column& col = data.column(column);
    switch (col.kind) {
        case ColumnKind::Text: {
            if (col.texts.isDictionary()) return sortDictionary(col.texts, col.nulls, order);
            std::vector<int> rows;
            if (sortRepeatedTexts(col.texts, col.nulls, order, &rows)) return rows;
            return sortPlainTexts(col.texts, col.nulls, order);
        }
        case ColumnKind::Integer:
        case ColumnKind::DateTime:
            return sortNumbers(col.integers, col.nulls, order);
        case ColumnKind::Real:
            return sortNumbers(col.reals, col.nulls, order);
        case ColumnKind::Other:
            return sortOthers(data, column, order);
    }
    return {};
}
