// The papers a rental relies on, met by a rent-out, a contract's correction and a booking alike:
// the car's 交强险, 商业险 and 年检 and each driver's licence must hold through the planned
// return, a date-only end holding through its whole day, and the licence must cover the car's
// class. A refusal names the paper and its date and stores nothing.
#include <QtTest>

#include "RentalFixture.h"
#include "booking/BookingService.h"
#include "data/Schema.h"
#include "rental/RentalRules.h"

namespace {

const QString kSecondName = QStringLiteral("李四");
const QString kSecondCard = QStringLiteral("110101198502021234");

enum class Path { RentOut, Correction, Booking };

// A day relative to today, as the editors store it; an empty text for no date.
QString day(int offset) {
    return QDate::currentDate().addDays(offset).toString(Qt::ISODate);
}

}  // namespace

Q_DECLARE_METATYPE(Path)

class TestRentalPapers : public QObject {
    Q_OBJECT

    std::unique_ptr<RentalFixture> m_f;
    QString m_second;

    void setCar(const QString& column, const QString& value) {
        QVERIFY(m_f->db->exec(QStringLiteral("update {%1} set {%2} = ? where {车牌号码} = ?")
                                  .arg(schema::kCars, column),
                              {value, RentalFixture::kPlate}));
    }
    void setLicence(const QString& name, const QString& end, const QString& klass) {
        QVERIFY(
            m_f->db->exec(QStringLiteral("update {%1} set {%2} = ?, {%3} = ? where {客户名称} = ?")
                              .arg(schema::kCustomers, schema::kLicenceEnd, schema::kLicenceClass),
                          {end, klass, name}));
    }

    // Today at `hour`, or `days` later at `time`.
    static QDateTime at(int days, QTime time) {
        return QDateTime(QDate::currentDate().addDays(days), time);
    }

    RentalContract contract(const QDateTime& plannedReturn, bool withSecond) const {
        RentalContract c = m_f->weekendRental();
        c.pickUp = at(0, QTime(9, 0));
        c.plannedReturn = plannedReturn;
        if (withSecond) c.secondDriver = m_second;
        return testsupport::pricedAsTheEditor(m_f->db->db(), c);
    }

private slots:
    void initTestCase() { testsupport::initEnvironment(); }
    void init() {
        m_f = std::make_unique<RentalFixture>();
        m_f->db->addCustomer(kSecondName, kSecondCard, QStringLiteral("金卡"));
        m_second = m_f->db->customerText(kSecondName, kSecondCard);
    }
    void cleanup() { m_f.reset(); }

    void licenceCoversCar_data() {
        QTest::addColumn<QString>("licence");
        QTest::addColumn<QString>("car");
        QTest::addColumn<bool>("covers");
        for (const char* held : {"A1", "A2", "A3", "B1", "B2", "C1"}) {
            for (const char* car : {"C1", "C2", ""}) {
                QTest::addRow("%s on %s", held, *car ? car : "no class")
                    << QString::fromLatin1(held) << QString::fromLatin1(car) << true;
            }
        }
        QTest::newRow("C2 on C2") << "C2"
                                  << "C2" << true;
        QTest::newRow("C2 on C1") << "C2"
                                  << "C1" << false;
        QTest::newRow("C2 on no class, read as C1") << "C2"
                                                    << "" << false;
        QTest::newRow("lower case c2 on c2") << "c2"
                                             << "c2" << true;
        QTest::newRow("unknown class D") << "D"
                                         << "C1" << false;
    }
    void licenceCoversCar() {
        QFETCH(QString, licence);
        QFETCH(QString, car);
        QFETCH(bool, covers);
        QCOMPARE(RentalRules::licenceCovers(licence, car), covers);
    }

    void papersAtTheirEdges_data() {
        QTest::addColumn<Path>("path");
        QTest::addColumn<QString>("carColumn");  // the car's paper set, or none
        QTest::addColumn<QString>("carDate");
        QTest::addColumn<QString>("carClass");
        QTest::addColumn<QString>("licenceEnd");
        QTest::addColumn<QString>("licenceClass");
        QTest::addColumn<QString>("secondEnd");  // the second driver's licence, or no second
        QTest::addColumn<int>("returnDays");
        QTest::addColumn<QTime>("returnTime");
        QTest::addColumn<QStringList>("refusal");  // what the message names; empty: rented
        const QString none;
        const QStringList rented;
        const QTime noon(12, 0), midnight(0, 0), lastSecond(23, 59, 59);
        const QString cci = schema::kCompulsoryInsuranceEnd;
        const struct {
            const char* name;
            QString carColumn, carDate, carClass, licenceEnd, licenceClass, secondEnd;
            int returnDays;
            QTime returnTime;
            QStringList refusal;
        } cases[] = {
            {"nothing recorded", none, none, none, none, none, none, 3, noon, rented},
            {"交强险 ending on the return's day", cci, day(3), none, none, none, none, 3,
             lastSecond, rented},
            {"交强险 ending one second before the return",
             cci,
             day(2),
             none,
             none,
             none,
             none,
             3,
             midnight,
             {QStringLiteral("交强险"), day(2)}},
            {"商业险 ended yesterday",
             schema::kCommercialInsuranceEnd,
             day(-1),
             none,
             none,
             none,
             none,
             3,
             noon,
             {QStringLiteral("商业险"), day(-1)}},
            {"年检 ending before the return",
             schema::kInspectionEnd,
             day(1),
             none,
             none,
             none,
             none,
             3,
             noon,
             {QStringLiteral("年检"), day(1)}},
            {"licence ending today, back today", none, none, none, day(0), none, none, 0,
             lastSecond, rented},
            {"licence ending today, back tomorrow",
             none,
             none,
             none,
             day(0),
             none,
             none,
             1,
             noon,
             {QStringLiteral("驾驶证"), day(0)}},
            {"licence expired",
             none,
             none,
             none,
             day(-30),
             QStringLiteral("C1"),
             none,
             3,
             noon,
             {QStringLiteral("驾驶证"), day(-30)}},
            {"C2 licence on a C1 car",
             none,
             none,
             QStringLiteral("C1"),
             day(300),
             QStringLiteral("C2"),
             none,
             3,
             noon,
             {QStringLiteral("C2"), QStringLiteral("C1")}},
            {"C2 licence on a car without class",
             none,
             none,
             none,
             none,
             QStringLiteral("C2"),
             none,
             3,
             noon,
             {QStringLiteral("C2"), QStringLiteral("C1")}},
            {"C2 licence on a C2 car", none, none, QStringLiteral("C2"), day(300),
             QStringLiteral("C2"), none, 3, noon, rented},
            {"C1 licence on a C2 car", none, none, QStringLiteral("C2"), none, QStringLiteral("C1"),
             none, 3, noon, rented},
            {"second driver expired",
             none,
             none,
             none,
             day(300),
             QStringLiteral("B2"),
             day(-1),
             3,
             noon,
             {kSecondName, day(-1)}},
            {"second driver valid", none, none, none, none, none, day(3), 3, noon, rented},
            {"empty dates on every paper", cci, none, none, none, none, none, 3, noon, rented},
        };
        const std::pair<const char*, Path> paths[] = {{"rent-out", Path::RentOut},
                                                      {"correction", Path::Correction},
                                                      {"booking", Path::Booking}};
        for (const auto& [pathName, path] : paths) {
            for (const auto& c : cases) {
                // A booking has no second driver.
                const bool second = !c.secondEnd.isEmpty();
                if (path == Path::Booking && second) continue;
                QTest::addRow("%s: %s", pathName, c.name)
                    << path << c.carColumn << c.carDate << c.carClass << c.licenceEnd
                    << c.licenceClass << c.secondEnd << c.returnDays << c.returnTime << c.refusal;
            }
        }
    }
    void papersAtTheirEdges() {
        QFETCH(Path, path);
        QFETCH(QString, carColumn);
        QFETCH(QString, carDate);
        QFETCH(QString, carClass);
        QFETCH(QString, licenceEnd);
        QFETCH(QString, licenceClass);
        QFETCH(QString, secondEnd);
        QFETCH(int, returnDays);
        QFETCH(QTime, returnTime);
        QFETCH(QStringList, refusal);

        const bool withSecond = !secondEnd.isEmpty();
        const QDateTime plannedReturn = at(returnDays, returnTime);
        // A correction changes a contract rented out while nothing was recorded.
        qint64 id = -1;
        if (path == Path::Correction) {
            const RentalService::Status out =
                RentalService(m_f->db->db())
                    .rentOut(testsupport::kManager, contract(at(0, QTime(10, 0)), false), &id);
            QVERIFY2(out, qPrintable(out.failure.text));
        }
        if (!carColumn.isEmpty()) setCar(carColumn, carDate);
        setCar(schema::kCarLicenceClass, carClass);
        setLicence(QStringLiteral("张三"), licenceEnd, licenceClass);
        if (withSecond) setLicence(kSecondName, secondEnd, QStringLiteral("C1"));
        const qint64 contractsBefore = m_f->contractCount();
        const QString trail = QStringLiteral("select count(*) from {%1}").arg(schema::kAuditLog);
        const qint64 trailBefore = m_f->db->scalar(trail).toLongLong();

        bool done = false;
        QString message;
        if (path == Path::Booking) {
            Booking b;
            b.plate = RentalFixture::kPlate;
            b.customer = m_f->customer;
            b.mode = QStringLiteral("日租");
            b.start = at(0, QTime(9, 0));
            b.end = plannedReturn;
            const BookingService::Status s = BookingService(m_f->db->db(), [] {
                                                 return at(0, QTime(8, 0));
                                             }).book(testsupport::kManager, b);
            done = bool(s);
            message = s.failure.text;
            if (!done) QCOMPARE(s.outcome, BookingService::Outcome::PapersRefused);
        } else {
            RentalService rentals(m_f->db->db());
            const RentalContract c = contract(plannedReturn, withSecond);
            const RentalService::Status s =
                path == Path::RentOut ? rentals.rentOut(testsupport::kManager, c)
                                      : rentals.saveContract(testsupport::kManager, id, c);
            done = bool(s);
            message = s.failure.text;
            if (!done) QCOMPARE(s.outcome, RentalService::Outcome::PapersRefused);
        }
        QVERIFY2(done == refusal.isEmpty(), qPrintable(message));
        for (const QString& named : refusal) QVERIFY2(message.contains(named), qPrintable(message));
        if (!done) {
            QCOMPARE(m_f->contractCount(), contractsBefore);
            QCOMPARE(m_f->db->scalar(trail).toLongLong(), trailBefore);
            if (path == Path::Correction)
                QCOMPARE(m_f->contractValue(id, QStringLiteral("还车时间")).toDateTime(),
                         at(0, QTime(10, 0)));
        }
    }
};

QTEST_GUILESS_MAIN(TestRentalPapers)
#include "TestRentalPapers.moc"
