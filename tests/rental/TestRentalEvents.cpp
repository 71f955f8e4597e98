#include <QSignalSpy>
#include <QtTest>

#include "rental/RentalEvents.h"
#include "rental/RentalFixture.h"
#include "support/TestSupport.h"

// The one change signal of the rental writes: sent once a write has committed, never for a write
// that ended without changing anything.
class TestRentalEvents : public QObject {
    Q_OBJECT

private slots:
    void sentAfterEachCommittedWrite_data() {
        QTest::addColumn<QString>("write");
        QTest::addColumn<bool>("changes");
        QTest::newRow("rent out") << QStringLiteral("rentOut") << true;
        QTest::newRow("save") << QStringLiteral("save") << true;
        QTest::newRow("delete") << QStringLiteral("delete") << true;
        QTest::newRow("return") << QStringLiteral("return") << true;
        QTest::newRow("rent out a car that is out") << QStringLiteral("rentOutTaken") << false;
        QTest::newRow("return twice") << QStringLiteral("returnAgain") << false;
        QTest::newRow("delete a deleted contract") << QStringLiteral("deleteAgain") << false;
    }
    void sentAfterEachCommittedWrite() {
        QFETCH(QString, write);
        QFETCH(bool, changes);
        RentalFixture shop;
        const qint64 id = shop.rentOut();
        ReturnRecord back;
        back.paymentMethod = QStringLiteral("现金");
        back.pickUp = RentalFixture::friday();
        back.plannedReturn = RentalFixture::monday();
        back.actualReturn = RentalFixture::monday();
        back.actualCharge = testsupport::yuan(720);
        RentalService service(shop.db->db());
        if (write == QLatin1String("returnAgain"))
            QVERIFY(service.returnCar(testsupport::kManager, id, back));
        if (write == QLatin1String("deleteAgain"))
            QVERIFY(service.deleteContract(testsupport::kManager, id));

        // What another desk sees when the signal arrives: the write is already committed.
        std::unique_ptr<Database> other = shop.db->openSecondConnection();
        QStringList seen;
        const QMetaObject::Connection listener =
            connect(&RentalEvents::instance(), &RentalEvents::changed, this, [&] {
                const Result<Recordset> rs =
                    other->OpenRecordset(QStringLiteral("select {合同状态}, {合同编号} from "
                                                        "{汽车租赁信息} order by {ID}"));
                QStringList rows;
                for (int r = 0; rs && r < rs->recordCount(); ++r)
                    rows << rs->text(r, QStringLiteral("合同状态")) +
                                rs->text(r, QStringLiteral("合同编号"));
                seen << rows.join(QLatin1Char(','));
            });
        QSignalSpy spy(&RentalEvents::instance(), &RentalEvents::changed);

        RentalContract edited;
        QVERIFY(service.loadContract(id, &edited) || write == QLatin1String("deleteAgain"));
        edited.paymentMethod = QStringLiteral("现金");
        edited.contractNo = QStringLiteral("2024060710000099");
        QString expected;
        if (write == QLatin1String("rentOut")) {
            RentalContract second = edited;
            second.plate = RentalFixture::kOtherPlate;
            QVERIFY(service.rentOut(testsupport::kManager, second));
            expected = QStringLiteral("出租2024060710000067,出租2024060710000099");
        } else if (write == QLatin1String("save")) {
            QVERIFY(service.saveContract(testsupport::kManager, id, edited));
            expected = QStringLiteral("出租2024060710000099");
        } else if (write == QLatin1String("delete")) {
            QVERIFY(service.deleteContract(testsupport::kManager, id));
            expected = QString();
        } else if (write == QLatin1String("return")) {
            QVERIFY(service.returnCar(testsupport::kManager, id, back));
            expected = QStringLiteral("归还2024060710000067");
        } else if (write == QLatin1String("rentOutTaken")) {
            QVERIFY(!service.rentOut(testsupport::kManager, edited));
        } else if (write == QLatin1String("returnAgain")) {
            QVERIFY(!service.returnCar(testsupport::kManager, id, back));
        } else {
            QVERIFY(!service.deleteContract(testsupport::kManager, id));
        }
        disconnect(listener);

        QCOMPARE(spy.count(), changes ? 1 : 0);
        if (changes) QCOMPARE(seen, QStringList{expected});
    }
};

QTEST_GUILESS_MAIN(TestRentalEvents)
#include "TestRentalEvents.moc"
