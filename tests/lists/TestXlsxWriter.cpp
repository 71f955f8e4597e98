#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "lists/export/XlsxWriter.h"
#include "support/VerifyResult.h"
#include "support/WorkbookReader.h"

using namespace workbook;

class TestXlsxWriter : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void writesHeaderAndTypedCells() {
        const ListSnapshot rows(
            {"ID", "车牌号码", "押金", "租车时间", "还车时间"},
            {{qlonglong(1), QString("京A12345"), 1234.5,
              QDateTime(QDate(2008, 5, 6), QTime(13, 45, 7)), QDate(2008, 5, 7)},
             {qlonglong(2), QString("=1+1"), QVariant(), QVariant(),
              QDateTime(QDate(2008, 5, 8), QTime(0, 0))},
             {qlonglong(3), QString("0012"), 0.0, QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)),
              QVariant(QMetaType(QMetaType::QString))}});
        const QString path = m_dir->filePath("list.xlsx");
        QVERIFY_RESULT(writeXlsx(rows, path, {}));
        QCOMPARE(entries(m_dir->path()), QStringList{"list.xlsx"});

        const QJsonArray sheets = readBack(path);
        QCOMPARE(sheets.size(), 1);
        const QJsonObject sheet = sheets.at(0).toObject();
        QCOMPARE(sheet["count"].toInt(), 4);
        QCOMPARE(sheet["columns"].toInt(), 5);
        const QJsonArray got = sheet["rows"].toArray();
        const QJsonArray want{
            QJsonArray{textCell("ID"), textCell("车牌号码"), textCell("押金"), textCell("租车时间"),
                       textCell("还车时间")},
            QJsonArray{numberCell(1), textCell("京A12345"), numberCell(1234.5),
                       textCell("2008-05-06 13:45:07"), textCell("2008-05-07 00:00:00")},
            QJsonArray{numberCell(2), textCell("=1+1"), emptyCell(), emptyCell(),
                       textCell("2008-05-08 00:00:00")},
            QJsonArray{numberCell(3), textCell("0012"), numberCell(0),
                       textCell("2026-12-31 23:59:59"), emptyCell()}};
        for (int r = 0; r < want.size(); ++r) QCOMPARE(got.at(r).toArray(), want.at(r).toArray());
    }

    void writesMoreThan32766Rows() {
        const CountingSnapshot rows(40000);
        const QString path = m_dir->filePath("big.xlsx");
        QList<QPair<int, int>> calls;
        const auto progress = [&calls](int done, int total) {
            calls.append({done, total});
            return true;
        };
        QVERIFY_RESULT(writeXlsx(rows, path, progress));

        QVERIFY(calls.size() > 1);
        for (int i = 1; i < calls.size(); ++i) QVERIFY(calls[i].first > calls[i - 1].first);
        QCOMPARE(calls.last(), qMakePair(40000, 40000));

        const QJsonArray sheets = readBack(path, 2);
        QCOMPARE(sheets.size(), 1);
        const QJsonObject sheet = sheets.at(0).toObject();
        QCOMPARE(sheet["count"].toInt(), 40001);
        QCOMPARE(sheet["last"].toArray(), (QJsonArray{numberCell(40000), textCell("车39999")}));
    }

    // Past a sheet's capacity the records go on, in order, on a further sheet with its own header.

    void continuesOnFurtherSheets() {
        const CountingSnapshot rows(7);
        const QString path = m_dir->filePath("sheets.xlsx");
        QVERIFY_RESULT(writeXlsx(rows, path, {}, 3));

        const QJsonArray sheets = readBack(path, 2);
        QCOMPARE(sheets.size(), 3);
        const QList<int> counts{4, 4, 2};
        const QList<int> firstIds{1, 4, 7};
        for (int s = 0; s < 3; ++s) {
            const QJsonObject sheet = sheets.at(s).toObject();
            QCOMPARE(sheet["count"].toInt(), counts[s]);
            const QJsonArray top = sheet["rows"].toArray();
            QCOMPARE(top.at(0).toArray(), (QJsonArray{textCell("ID"), textCell("车牌号码")}));
            QCOMPARE(top.at(1).toArray().at(0).toObject(), numberCell(firstIds[s]));
        }
    }

    void writeFailureLeavesNoFile_data() {
        QTest::addColumn<QString>("failure");
        QTest::newRow("cancelled") << "cancel";
        QTest::newRow("directory is a file") << "unwritable";
        QTest::newRow("name taken") << "exists";
    }

    void writeFailureLeavesNoFile() {
        QFETCH(QString, failure);
        QString path = m_dir->filePath("out.xlsx");
        if (failure == "unwritable") {
            QFile blocker(m_dir->filePath("blocker"));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            path = m_dir->filePath("blocker/out.xlsx");
        } else if (failure == "exists") {
            QFile mine(path);
            QVERIFY(mine.open(QIODevice::WriteOnly));
            mine.write("mine");
        }
        const QStringList before = entries(m_dir->path());

        const CountingSnapshot rows(5000);
        const Result<> written =
            writeXlsx(rows, path, [&failure](int, int) { return failure != "cancel"; });
        QVERIFY(!written);
        QVERIFY(!written.failure().text.isEmpty());
        QCOMPARE(entries(m_dir->path()), before);
        if (failure == "exists") {
            QFile mine(path);
            QVERIFY(mine.open(QIODevice::ReadOnly));
            QCOMPARE(mine.readAll(), QByteArray("mine"));
        }
    }
};

QTEST_GUILESS_MAIN(TestXlsxWriter)
#include "TestXlsxWriter.moc"
