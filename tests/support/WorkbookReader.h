#pragma once

// Snapshots made up for the export tests, and a workbook read back with openpyxl, independently
// of the writer.

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSemaphore>
#include <QStandardPaths>
#include <QStringList>
#include <QVariant>

#include "lists/storage/TableSnapshot.h"

namespace workbook {

// Rows given cell by cell.
class ListSnapshot : public TableSnapshot {
public:
    ListSnapshot(QStringList names, QList<QVariantList> rows)
        : m_names(std::move(names)), m_rows(std::move(rows)) {}
    int rowCount() const override { return m_rows.size(); }
    int columnCount() const override { return m_names.size(); }
    QString columnName(int column) const override { return m_names.at(column); }
    ColumnKind columnKind(int) const override { return ColumnKind::Other; }
    QVariant value(int row, int column) const override { return m_rows.at(row).at(column); }

private:
    QStringList m_names;
    QList<QVariantList> m_rows;
};

// Many rows made up on the fly: ID = row + 1 and 车牌号码 = "车<row>". Reading row `gateRow`
// waits until the test opens the gate, which holds an export in flight.
class CountingSnapshot : public TableSnapshot {
public:
    explicit CountingSnapshot(int rows, int gateRow = -1) : m_rows(rows), m_gateRow(gateRow) {}
    int rowCount() const override { return m_rows; }
    int columnCount() const override { return 2; }
    QString columnName(int column) const override {
        return column == 0 ? QStringLiteral("ID") : QStringLiteral("车牌号码");
    }
    ColumnKind columnKind(int column) const override {
        return column == 0 ? ColumnKind::Integer : ColumnKind::Text;
    }
    QVariant value(int row, int column) const override {
        if (row == m_gateRow && column == 0) m_gate.tryAcquire(1, 30000);
        if (column == 0) return qlonglong(row + 1);
        return QStringLiteral("车%1").arg(row);
    }
    void openGate() const { m_gate.release(); }

private:
    int m_rows;
    int m_gateRow;
    mutable QSemaphore m_gate;
};

// Reads a workbook back with openpyxl, independently of the writer. Per sheet: its row count,
// its dimension and the first `limit` rows and the last row, each cell as {t: type, v: value}
// where the type is openpyxl's ("s" text, "n" number, "f" formula) or "empty".
inline const char* const kReader = R"PY(
import json, sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1], read_only=True)
limit = int(sys.argv[2])
def cell(c):
    if c.value is None:
        return {"t": "empty", "v": None}
    return {"t": c.data_type, "v": c.value}
sheets = []
for ws in book.worksheets:
    rows, count, last = [], 0, None
    for r in ws.iter_rows():
        count += 1
        cells = [cell(c) for c in r]
        if count <= limit:
            rows.append(cells)
        last = cells
    sheets.append({"count": count, "columns": ws.max_column, "rows": rows, "last": last})
print(json.dumps(sheets, ensure_ascii=False, default=str))
)PY";

// Debian's python3-openpyxl belongs to the system interpreter, which a python3 earlier on PATH
// (pyenv, a virtualenv) may hide.
inline QString pythonWithOpenpyxl() {
    static const QString found = [] {
        QStringList candidates{QStandardPaths::findExecutable("python3", {"/usr/bin"}),
                               QStandardPaths::findExecutable("python3")};
        for (const QString& candidate : candidates) {
            if (candidate.isEmpty()) continue;
            QProcess probe;
            probe.start(candidate, {"-c", "import openpyxl"});
            if (probe.waitForFinished(60000) && probe.exitStatus() == QProcess::NormalExit &&
                probe.exitCode() == 0)
                return candidate;
        }
        return QString();
    }();
    return found;
}

inline QJsonArray readBack(const QString& path, int limit = 1000) {
    const QString interpreter = pythonWithOpenpyxl();
    if (interpreter.isEmpty()) {
        qWarning("no python3 with openpyxl to read the workbook back");
        return {};
    }
    QProcess python;
    python.start(interpreter, {QStringLiteral("-c"), QString::fromLatin1(kReader), path,
                               QString::number(limit)});
    if (!python.waitForFinished(120000) || python.exitCode() != 0) {
        qWarning() << "reader failed:" << python.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

inline QJsonObject textCell(const QString& text) {
    return {{"t", "s"}, {"v", text}};
}
inline QJsonObject numberCell(double number) {
    return {{"t", "n"}, {"v", number}};
}
inline QJsonObject emptyCell() {
    return {{"t", "empty"}, {"v", QJsonValue::Null}};
}

inline QStringList entries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                               QDir::NoDotAndDotDot);
}

}  // namespace workbook
