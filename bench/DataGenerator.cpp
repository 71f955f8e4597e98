#include "DataGenerator.h"

#include <QJsonDocument>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>

#include "CivilTime.h"
#include "Rng.h"
#include "SampleText.h"
#include "audit/AuditLog.h"
#include "data/Database.h"
#include "data/Schema.h"
#include "shell/AdminAccounts.h"
#include "util/PasswordHash.h"

using namespace sampletext;

namespace {

const std::int64_t kFirstDay = civiltime::fromFields(2017, 1, 1);
const std::int64_t kNow = civiltime::fromFields(2025, 1, 1);
constexpr std::int64_t kDay = 86400;
constexpr int kOpenWindowDays = 30;
// The benchmarks' now, the generated shop's last afternoon: nothing is released or reported later.
const std::int64_t kLastDesk = civiltime::fromFields(2024, 12, 31, 17);
// The violation deposit (ViolationDeposit 2000, ViolationHoldDays 30), kept from 2021 on.
const std::int64_t kHoldsFrom = civiltime::fromFields(2021, 1, 1);
constexpr std::int64_t kHoldCents = 200000;
constexpr int kHoldDays = 30;
// The desk's clerks; the first is the generated administrator.
constexpr const char* kClerks[] = {"admin", "张丽", "王强", "李娜", "刘洋"};
constexpr int kClerkCount = int(std::size(kClerks));

QString u(const char* text) {
    return QString::fromUtf8(text);
}
QString dateText(std::int64_t seconds) {
    return QString::fromStdString(civiltime::text(seconds));
}
double cents(double amount) {
    return std::round(amount * 100.0) / 100.0;
}
std::int64_t inCents(double yuan) {
    return std::llround(yuan * 100.0);
}
double yuan(std::int64_t cents) {
    return double(cents) / 100.0;
}
std::int64_t dayStart(std::int64_t seconds) {
    return seconds - ((seconds % kDay) + kDay) % kDay;
}
// How customers pay at the desk: mostly by phone.
int paymentMethod(Rng& rng) {
    const double roll = rng.unit();
    return roll < 0.38 ? 1 : roll < 0.65 ? 2 : roll < 0.80 ? 0 : roll < 0.97 ? 3 : 4;
}

QString digits(Rng& rng, int count) {
    QString s;
    for (int i = 0; i < count; ++i) s += QChar(u'0' + static_cast<int>(rng.below(10)));
    return s;
}

QChar identityCheckDigit(const QString& first17) {
    static const int weights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    int sum = 0;
    for (int i = 0; i < 17; ++i) sum += (first17[i].unicode() - u'0') * weights[i];
    return QChar::fromLatin1("10X98765432"[sum % 11]);
}

}  // namespace

DataGenerator::DataGenerator(Sizes sizes, std::uint64_t seed) : m_sizes(sizes), m_seed(seed) {}

int DataGenerator::openContracts() const {
    const int byShare = static_cast<int>(std::lround(m_sizes.contracts * 0.05));
    const int byCars = static_cast<int>(m_sizes.cars * 0.6);
    return std::max(0, std::min(byShare, byCars));
}

bool DataGenerator::insertRows(Database& db, const QString& table, const QStringList& columns,
                               const std::function<void(int, QVariantList&)>& rowValues,
                               int count) {
    // A server gets hundreds of rows per statement, one round trip each. Qt's SQLite driver looks
    // every parameter up by a linear search, so there a one-row statement, prepared once, is
    // fastest.
    const bool sqlite = db.backend() == ConnectionSettings::Backend::Sqlite;
    const int perStatement = sqlite ? 1 : std::max(1, std::min(500, 30000 / int(columns.size())));
    QStringList quoted;
    for (const QString& c : columns) quoted << QLatin1Char('{') + c + QLatin1Char('}');
    const QString head =
        QStringLiteral("insert into {%1} (%2) values ").arg(table, quoted.join(", "));
    QString group = QStringLiteral("(?");
    for (int i = 1; i < columns.size(); ++i) group += QStringLiteral(",?");
    group += QLatin1Char(')');
    auto statement = [&](int rows) {
        QString sql = head + group;
        for (int r = 1; r < rows; ++r) sql += QLatin1Char(',') + group;
        return db.expand(sql);
    };

    Transaction tx(db);
    if (!tx.isActive()) {
        m_error = tx.failure().text;
        return false;
    }
    QSqlQuery full(db.handle());
    if (!full.prepare(statement(std::min(perStatement, std::max(1, count))))) {
        m_error = QStringLiteral("%1: %2").arg(table, full.lastError().text());
        return false;
    }
    QVariantList values;
    for (int start = 0; start < count; start += perStatement) {
        const int rows = std::min(perStatement, count - start);
        values.clear();
        values.reserve(rows * columns.size());
        for (int r = 0; r < rows; ++r) rowValues(start + r, values);
        QSqlQuery partial(db.handle());
        QSqlQuery& q = rows == perStatement ? full : partial;
        if (&q == &partial && !q.prepare(statement(rows))) {
            m_error = QStringLiteral("%1: %2").arg(table, q.lastError().text());
            return false;
        }
        for (int i = 0; i < values.size(); ++i) q.bindValue(i, db.bindable(values[i]));
        if (!q.exec()) {
            m_error = QStringLiteral("%1: %2").arg(table, q.lastError().text());
            return false;
        }
    }
    if (const Result<> committed = tx.commit(); !committed) {
        m_error = committed.failure().text;
        return false;
    }
    if (m_progress) m_progress(QStringLiteral("%1: %2 rows").arg(table).arg(count));
    return true;
}

bool DataGenerator::fill(Database& db) {
    const FirstValue existing =
        db.GetFirstValue(QStringLiteral("select count(*) from {汽车租赁信息}"));
    if (existing.failed()) {
        m_error = existing.failure().text;
        return false;
    }
    if (existing.number().value_or(0) > 0) {
        m_error = QStringLiteral("the database already holds contracts");
        return false;
    }
    return fillMemberTypes(db) && fillCars(db) && fillCustomers(db) && fillContracts(db) &&
           fillAdministrators(db) && fillLedger(db);
}

bool DataGenerator::fillMemberTypes(Database& db) {
    const int n = std::max(1, m_sizes.memberTypes);
    for (int i = 0; i < n; ++i) {
        const int base = i % int(std::size(kMemberTypes));
        const int round = i / int(std::size(kMemberTypes));
        m_memberNames.push_back(round ? u(kMemberTypes[base].name) + QString::number(round + 1)
                                      : u(kMemberTypes[base].name));
        m_memberDiscounts.push_back(std::max(0.5, kMemberTypes[base].discount - 0.01 * round));
    }
    return insertRows(
        db, QStringLiteral("会员类型信息"),
        {QStringLiteral("会员类型名称"), QStringLiteral("打折率")},
        [&](int r, QVariantList& out) { out << m_memberNames[r] << m_memberDiscounts[r]; }, n);
}

bool DataGenerator::fillCars(Database& db) {
    Rng rng(m_seed ^ 0xCA25);
    QSet<QString> plates;
    struct Extra {
        QString type, name, colour, note;
    };
    std::vector<Extra> extras;
    for (int i = 0; i < m_sizes.cars; ++i) {
        QString plate;
        do {
            plate = u(rng.pick(kProvinces)) + QChar::fromLatin1(kPlateLetters[rng.below(24)]);
            if (rng.chance(20)) {
                const int at = int(rng.below(5));
                QString tail = digits(rng, 5);
                tail[at] = QChar::fromLatin1(kPlateLetters[rng.below(24)]);
                plate += tail;
            } else {
                plate += digits(rng, 5);
            }
        } while (plates.contains(plate));
        plates.insert(plate);

        const CarModel& model = rng.pick(kCarModels);
        const double daily = std::round(model.dailyRent * (0.9 + 0.2 * rng.unit()));
        const double deposit = daily < 200   ? 3000
                               : daily < 400 ? 5000
                               : daily < 800 ? 10000
                                             : 20000;
        m_cars.push_back({plate, deposit, daily, std::round(daily * 1.2), std::round(daily * 6),
                          std::round(daily * 22), std::round(daily / 8)});
        QString note = u(rng.pick(kCarNotes));
        if (rng.chance(50)) note = QStringLiteral("%1款 ").arg(2014 + rng.below(10)) + note;
        extras.push_back({u(model.type), u(model.name), u(rng.pick(kColours)), note.trimmed()});
    }

    std::vector<int> order(m_sizes.cars);
    for (int i = 0; i < m_sizes.cars; ++i) order[i] = i;
    for (int i = m_sizes.cars - 1; i > 0; --i) std::swap(order[i], order[rng.below(i + 1)]);
    m_openCars.assign(order.begin(), order.begin() + openContracts());
    std::vector<char> isOut(m_sizes.cars, 0);
    for (int c : m_openCars) isOut[c] = 1;
    std::vector<QString> status(m_sizes.cars);
    for (int i = 0; i < m_sizes.cars; ++i)
        status[i] = isOut[i]        ? QStringLiteral("使用中")
                    : rng.chance(3) ? QStringLiteral("维修")
                                    : QStringLiteral("正常");

    const QStringList columns = {"车牌号码", "车辆类型", "车辆名称", "车辆颜色",
                                 "汽车状态", "押金",     "日租金",   "周末租金",
                                 "周租金",   "月租金",   "超时费用", "车辆描述"};
    return insertRows(
        db, QStringLiteral("车辆信息"), columns,
        [&](int r, QVariantList& out) {
            const Car& c = m_cars[r];
            out << c.plate << extras[r].type << extras[r].name << extras[r].colour << status[r]
                << c.deposit << c.daily << c.weekend << c.weekly << c.monthly << c.overtime
                << extras[r].note;
        },
        m_sizes.cars);
}

bool DataGenerator::fillCustomers(Database& db) {
    Rng rng(m_seed ^ 0xC057);
    QSet<QString> identities;
    struct Row {
        QString name, sex, age, identity, phone, employer, address, postcode, email, member;
    };
    std::vector<Row> rows;
    rows.reserve(m_sizes.customers);
    QSet<QString> names;
    for (int i = 0; i < m_sizes.customers; ++i) {
        const Region& region = rng.pick(kRegions);
        const bool male = rng.chance(55);
        const int birthYear = int(rng.between(1950, 2005));
        QString identity;
        do {
            const auto birth = civiltime::fromFields(birthYear, 1, 1) + rng.between(0, 364) * kDay;
            const auto f = civiltime::toFields(birth);
            QString first17 = u(region.code) + QStringLiteral("%1%2%3")
                                                   .arg(f.year, 4, 10, QLatin1Char('0'))
                                                   .arg(f.month, 2, 10, QLatin1Char('0'))
                                                   .arg(f.day, 2, 10, QLatin1Char('0'));
            // The seventeenth digit is odd for men and even for women.
            first17 += digits(rng, 2) + QChar(u'0' + int(rng.below(5)) * 2 + (male ? 1 : 0));
            identity = first17 + identityCheckDigit(first17);
        } while (identities.contains(identity));
        identities.insert(identity);

        QString name = u(rng.pick(kSurnames));
        if (!m_sizes.wideNames) {
            name += male ? u(rng.pick(kGivenMale)) : u(rng.pick(kGivenFemale));
        } else {
            const int length = rng.chance(20) ? 1 : 2;
            for (int k = 0; k < length; ++k)
                name += male ? u(rng.pick(kGivenCharsMale)) : u(rng.pick(kGivenCharsFemale));
        }
        names.insert(name);
        const int prefix[] = {3, 5, 7, 8, 9};
        const QString phone = QStringLiteral("1%1").arg(prefix[rng.below(5)]) + digits(rng, 9);
        QString employer = rng.chance(70)
                               ? u(rng.pick(kCompanyPlaces)) + u(rng.pick(kCompanyTrades)) +
                                     u(rng.pick(kCompanyForms))
                               : u(rng.pick(kPublicEmployers));
        if (rng.chance(60) && !employer.isEmpty() && employer.endsWith(QStringLiteral("公司")))
            employer = u(region.city).chopped(1) + employer;
        QString address = u(region.city) + u(region.district) + u(rng.pick(kRoads)) +
                          QStringLiteral("%1号").arg(rng.between(1, 399));
        if (rng.chance(60))
            address += QStringLiteral("%1栋%2单元%3室")
                           .arg(rng.between(1, 30))
                           .arg(rng.between(1, 6))
                           .arg(rng.between(1, 28) * 100 + rng.between(1, 4));
        const QString email =
            rng.chance(35) ? QString()
                           : digits(rng, int(rng.between(6, 10))).replace(0, 1, QLatin1Char('1')) +
                                 QLatin1Char('@') + u(rng.pick(kMailDomains));
        // Most customers hold the plain membership; the better cards are rarer.
        const double roll = rng.unit();
        const int member = roll < 0.55 ? 0 : int(rng.below(m_memberNames.size()));
        m_customers.push_back({name + QLatin1Char(' ') + identity, m_memberDiscounts[member]});
        rows.push_back({name, male ? QStringLiteral("男") : QStringLiteral("女"),
                        rng.chance(8) ? QString() : QString::number(2024 - birthYear), identity,
                        phone, employer, address, u(region.postcode), email,
                        m_memberNames[member]});
    }
    const QStringList columns = {"客户名称", "性别", "年龄", "身份证号", "电话",
                                 "工作单位", "地址", "邮编", "EMAIL",    "会员类型"};
    if (m_progress) m_progress(QStringLiteral("客户信息: %1 distinct names").arg(names.size()));
    return insertRows(
        db, QStringLiteral("客户信息"), columns,
        [&](int r, QVariantList& out) {
            const Row& c = rows[r];
            out << c.name << c.sex << c.age << c.identity << c.phone << c.employer << c.address
                << c.postcode << c.email << c.member;
        },
        m_sizes.customers);
}

bool DataGenerator::fillContracts(Database& db) {
    Rng rng(m_seed ^ 0xC0417AC7);
    const int n = m_sizes.contracts;
    const std::int64_t span = kNow - kOpenWindowDays * kDay - kFirstDay;
    const int open = openContracts();
    // The open contracts are picked among those signed in the last month.
    const int window =
        std::min(n, std::max(open, int(std::lround(n * double(kOpenWindowDays) * kDay /
                                                   double(kNow - kFirstDay)))));
    int needOpen = open;
    int nextOpenCar = 0;

    const QString modes[] = {QStringLiteral("日租"), QStringLiteral("周租"),
                             QStringLiteral("月租")};
    const QString kOut = QStringLiteral("出租");
    const QString kBack = QStringLiteral("归还");
    const QString kYes = QStringLiteral("是");
    const QString kNo = QStringLiteral("否");
    const QVariant null;

    const QStringList columns = {"合同编号", "车牌ID",       "客户ID",      "租赁模式", "租车时间",
                                 "还车时间", "证件是否齐全", "租车费用",    "合同状态", "归还日期",
                                 "加油费",   "罚单",         "维修费用",    "超时时间", "其它费用",
                                 "备注",     "实收押金费用", "实际租车费用"};
    return insertRows(
        db, QStringLiteral("汽车租赁信息"), columns,
        [&](int i, QVariantList& out) {
            const bool inWindow = i >= n - window;
            bool isOpen = false;
            if (inWindow && needOpen > 0) {
                const int remaining = n - i;
                isOpen = int(rng.below(remaining)) < needOpen;
                if (isOpen) --needOpen;
            }
            std::int64_t day;
            if (inWindow) {
                const std::int64_t windowStart = kNow - kOpenWindowDays * kDay;
                day = windowStart + std::int64_t((double(i - (n - window)) + rng.unit()) *
                                                 (kOpenWindowDays * kDay) / window);
            } else {
                day = kFirstDay +
                      std::int64_t((double(i) + rng.unit()) * span / std::max(1, n - window));
            }
            day -= ((day % kDay) + kDay) % kDay;
            const std::int64_t pickUp = day + rng.between(8 * 3600, 20 * 3600 - 1);

            const int carIndex = isOpen ? m_openCars[nextOpenCar++] : int(rng.below(m_cars.size()));
            const Car& car = m_cars[carIndex];
            const Customer& customer = m_customers[rng.below(m_customers.size())];
            const double modeRoll = rng.unit();
            const int mode = modeRoll < 0.7 ? 0 : modeRoll < 0.9 ? 1 : 2;
            int units = mode == 0
                            ? int(rng.between(1, 3) + (rng.chance(30) ? rng.between(0, 7) : 0))
                        : mode == 1 ? int(rng.between(1, 3))
                                    : int(rng.between(1, 2));
            const std::int64_t length = units * kDay * (mode == 0 ? 1 : mode == 1 ? 7 : 30);
            const std::int64_t due = pickUp + length;
            double fee = 0;
            if (mode == 0) {
                for (int d = 0; d < units; ++d) {
                    const int wd = civiltime::weekday(pickUp + d * kDay);
                    fee += (wd == 0 || wd == 6) ? car.weekend : car.daily;
                }
            } else {
                fee = units * (mode == 1 ? car.weekly : car.monthly);
            }
            fee = cents(fee * customer.discount);
            const auto f = civiltime::toFields(pickUp);
            const QString number = QStringLiteral("%1%2%3%4%5%6%7%8")
                                       .arg(f.year, 4, 10, QLatin1Char('0'))
                                       .arg(f.month, 2, 10, QLatin1Char('0'))
                                       .arg(f.day, 2, 10, QLatin1Char('0'))
                                       .arg(f.hour, 2, 10, QLatin1Char('0'))
                                       .arg(f.minute, 2, 10, QLatin1Char('0'))
                                       .arg(f.second, 2, 10, QLatin1Char('0'))
                                       .arg(f.month)
                                       .arg(f.second);
            out << number << car.plate << customer.display << modes[mode] << dateText(pickUp)
                << dateText(due) << (rng.chance(96) ? kYes : kNo) << fee << (isOpen ? kOut : kBack);
            if (isOpen) {
                out << null << null << null << null << null << null
                    << QString::fromUtf8(rng.pick(kContractNotes)) << cents(car.deposit + fee)
                    << null;
                m_contracts.push_back({pickUp, -1, inCents(cents(car.deposit + fee)), 0, carIndex});
                return;
            }
            const double lateRoll = rng.unit();
            std::int64_t back = due - rng.between(0, 3 * 3600);
            double overtime = 0;
            if (lateRoll < 0.15) {
                overtime = double(rng.between(1, 10));
                back = due + std::int64_t(overtime) * 3600 + rng.between(0, 3599);
            } else if (lateRoll < 0.2 && length > kDay) {
                back = due - kDay - rng.between(0, 6 * 3600);
            }
            // A contract of the last weeks that is already closed came back early, before today.
            if (back >= kNow) {
                back = pickUp + std::max<std::int64_t>(
                                    3600, std::int64_t(double(kNow - pickUp) * rng.unit()));
                overtime = 0;
            }
            const double fuel = rng.chance(40) ? double(rng.between(5, 40) * 10) : 0.0;
            const double fines = rng.chance(8) ? double(rng.between(1, 4) * 50) : 0.0;
            const double repairs = rng.chance(3) ? double(rng.between(2, 30) * 100) : 0.0;
            const double other = rng.chance(10) ? double(rng.between(2, 20) * 10) : 0.0;
            const double total =
                cents(fee + fuel + fines + repairs + other + overtime * car.overtime);
            out << dateText(back) << fuel << fines << repairs << overtime << other
                << QString::fromUtf8(rng.pick(kContractNotes)) << cents(car.deposit + fee) << total;
            m_contracts.push_back(
                {pickUp, back, inCents(cents(car.deposit + fee)), inCents(total), carIndex});
        },
        n);
}

bool DataGenerator::fillAdministrators(Database& db) {
    // The bench logs in only through the window it measures; a cheap hash keeps generation fast.
    passwords::useMinimalCostForTests(true);
    AdminAccounts accounts(db);
    const Actor admin{u(kClerks[0]), Role::Manager};
    Result<> created = accounts.create(admin, admin.name, admin.name);
    for (int i = 1; i < kClerkCount && created; ++i)
        created = accounts.create(admin, u(kClerks[i]), QStringLiteral("123456"));
    passwords::useMinimalCostForTests(false);
    if (!created) m_error = created.failure().text;
    return created.ok();
}

bool DataGenerator::firstId(Database& db, const QString& table, int count, qint64* first) {
    const Result<Recordset> rs = db.OpenRecordset(
        QStringLiteral("select min({ID}), max({ID}), count(*) from {%1}").arg(table));
    if (!rs) {
        m_error = rs.failure().text;
        return false;
    }
    const qint64 low = rs->value(0, 0).toLongLong(), high = rs->value(0, 1).toLongLong();
    if (rs->value(0, 2).toLongLong() != count || (count > 0 && high - low + 1 != count)) {
        m_error = QStringLiteral("%1: the generated rows are not numbered on").arg(table);
        return false;
    }
    *first = low;
    return true;
}

// Written as the desk writes them, each in the order of its moments, so that a day's rows lie
// together as they do in a shop's own file.
bool DataGenerator::fillLedger(Database& db) {
    Rng rng(m_seed ^ 0x1ED6E7);
    const int n = int(m_contracts.size());
    qint64 contractBase = 0;
    if (!firstId(db, schema::kContracts, n, &contractBase)) return false;

    struct Desk {
        std::int8_t outClerk, outMethod, backClerk, backMethod;
    };
    std::vector<Desk> desk(n);
    struct Hold {
        int contract;
        std::int64_t amount, fines, kept, due, released;  // released -1 while kept
        std::int8_t clerk, releaseClerk, releaseMethod;
    };
    std::vector<Hold> holds;
    for (int i = 0; i < n; ++i) {
        const Contract& c = m_contracts[i];
        desk[i] = {std::int8_t(rng.below(kClerkCount)), std::int8_t(paymentMethod(rng)),
                   std::int8_t(rng.below(kClerkCount)), std::int8_t(paymentMethod(rng))};
        const std::int64_t refund = c.deposit - c.charge;
        if (c.back < kHoldsFrom || refund <= 0) continue;
        Hold h{i,
               std::min(kHoldCents, refund),
               0,
               c.back,
               dayStart(c.back) + kHoldDays * kDay,
               -1,
               desk[i].backClerk,
               std::int8_t(rng.below(kClerkCount)),
               std::int8_t(paymentMethod(rng))};
        const std::int64_t release =
            h.due + rng.between(0, 4) * kDay + rng.between(9 * 3600, 20 * 3600 - 1);
        if (release < kLastDesk) h.released = release;
        holds.push_back(h);
    }
    std::stable_sort(holds.begin(), holds.end(),
                     [](const Hold& a, const Hold& b) { return a.kept < b.kept; });
    std::vector<int> holdOf(n, -1);
    for (int h = 0; h < int(holds.size()); ++h) holdOf[holds[h].contract] = h;

    // The program gives a violation to the car's contract that began last before it, so each is
    // placed before the same car's next pick-up: inside the rental, or after its return.
    std::vector<int> byCar(n);
    for (int i = 0; i < n; ++i) byCar[i] = i;
    std::stable_sort(byCar.begin(), byCar.end(), [&](int a, int b) {
        const Contract &x = m_contracts[a], &y = m_contracts[b];
        return x.car != y.car ? x.car < y.car : x.pickUp < y.pickUp;
    });
    std::vector<std::int64_t> nextPickUp(n, kLastDesk);
    for (int k = 0; k + 1 < n; ++k) {
        const Contract &c = m_contracts[byCar[k]], &next = m_contracts[byCar[k + 1]];
        if (c.car == next.car) nextPickUp[byCar[k]] = std::min(kLastDesk, next.pickUp);
    }
    const QStringList states = {schema::kViolationPending, schema::kViolationPassedOn,
                                schema::kViolationCustomerDone, schema::kViolationShopDone};
    struct ViolationRow {
        std::int64_t at, registered;
        int contract, car, kind, place;
        std::int8_t state, clerk;
    };
    std::vector<ViolationRow> violations;
    for (int i = 0; i < n; ++i) {
        const Contract& c = m_contracts[i];
        const bool shops = c.back >= 0 && rng.chance(0.1);
        if (!shops && !rng.chance(2)) continue;
        const std::int64_t from = shops ? c.back + 1 : c.pickUp;
        const std::int64_t to =
            std::min(shops || c.back < 0 ? kLastDesk : c.back, nextPickUp[i] - 1);
        if (to < from) continue;
        ViolationRow v{rng.between(from, to),
                       0,
                       shops ? -1 : i,
                       c.car,
                       int(rng.below(std::size(kViolationKinds))),
                       int(rng.below(std::size(kViolationPlaces))),
                       0,
                       std::int8_t(rng.below(kClerkCount))};
        v.registered =
            dayStart(v.at) + rng.between(1, 40) * kDay + rng.between(9 * 3600, 18 * 3600);
        if (v.registered >= kLastDesk) continue;  // not reported yet
        const int h = shops ? -1 : holdOf[i];
        if (shops) {
            v.state = 3;
        } else if (h >= 0 && holds[h].released < 0) {
            v.state = 0;  // taken off the hold when it is released
        } else if (h >= 0 && v.registered < holds[h].released) {
            const double roll = rng.unit();
            v.state = roll < 0.5 ? 3 : roll < 0.75 ? 1 : 2;
            if (v.state == 3) holds[h].fines += std::int64_t(kViolationKinds[v.kind].fine) * 100;
        } else {
            v.state = v.registered >= kLastDesk - 30 * kDay ? 0 : rng.chance(40) ? 1 : 2;
        }
        violations.push_back(v);
    }
    std::stable_sort(
        violations.begin(), violations.end(),
        [](const ViolationRow& a, const ViolationRow& b) { return a.registered < b.registered; });

    // The ledger: the deposit at the rent-out; at the return what is refunded or paid on top
    // and the hold kept back from the refund; at the release the hold back and the fines in.
    enum Type : std::int8_t { Deposit, TopUp, Refund, Kept, Released, Fine };
    const QString types[] = {schema::kPayDeposit, schema::kPayTopUp,       schema::kPayRefund,
                             schema::kPayHold,    schema::kPayHoldRelease, schema::kPayFine};
    const QString methods[] = {schema::kMethodCash, schema::kMethodWeChat, schema::kMethodAlipay,
                               schema::kMethodCard, schema::kMethodOther};
    struct Payment {
        std::int64_t at, amount;
        int contract;
        std::int8_t type, method, clerk;
    };
    std::vector<Payment> payments;
    payments.reserve(std::size_t(n) * 3);
    for (int i = 0; i < n; ++i) {
        const Contract& c = m_contracts[i];
        const Desk& d = desk[i];
        if (c.deposit != 0)
            payments.push_back({c.pickUp, c.deposit, i, Deposit, d.outMethod, d.outClerk});
        if (c.back < 0) continue;
        const std::int64_t owed = c.charge - c.deposit;
        if (owed != 0)
            payments.push_back(
                {c.back, owed, i, owed > 0 ? TopUp : Refund, d.backMethod, d.backClerk});
        if (holdOf[i] >= 0)
            payments.push_back(
                {c.back, holds[holdOf[i]].amount, i, Kept, d.backMethod, d.backClerk});
    }
    for (const Hold& h : holds) {
        if (h.released < 0) continue;
        payments.push_back(
            {h.released, -h.amount, h.contract, Released, h.releaseMethod, h.releaseClerk});
        if (h.fines != 0)
            payments.push_back(
                {h.released, h.fines, h.contract, Fine, h.releaseMethod, h.releaseClerk});
    }
    std::stable_sort(payments.begin(), payments.end(),
                     [](const Payment& a, const Payment& b) { return a.at < b.at; });

    QStringList clerks;
    for (const char* name : kClerks) clerks << u(name);
    const QVariant noNumber(QMetaType::fromType<qlonglong>());
    const QVariant noText(QMetaType::fromType<QString>());
    if (!insertRows(
            db, schema::kLedger, {"合同ID", "时间", "类型", "金额", "支付方式", "经办人"},
            [&](int r, QVariantList& out) {
                const Payment& p = payments[r];
                out << contractBase + p.contract << dateText(p.at) << types[p.type]
                    << qlonglong(p.amount) << methods[p.method] << clerks[p.clerk];
            },
            int(payments.size())))
        return false;
    if (!insertRows(
            db, schema::kViolationHolds,
            {"合同ID", "留存金额", "留存时间", "到期日期", "状态", "扣除罚款", "退还时间", "经办人",
             "退还经办人"},
            [&](int r, QVariantList& out) {
                const Hold& h = holds[r];
                const bool released = h.released >= 0;
                out << contractBase + h.contract << qlonglong(h.amount) << dateText(h.kept)
                    << dateText(h.due) << (released ? schema::kHoldReleased : schema::kHoldKept)
                    << (released ? QVariant(qlonglong(h.fines)) : noNumber)
                    << (released ? QVariant(dateText(h.released)) : noText) << clerks[h.clerk]
                    << (released ? QVariant(clerks[h.releaseClerk]) : noText);
            },
            int(holds.size())))
        return false;
    if (!insertRows(
            db, schema::kViolations,
            {"车牌ID", "违章时间", "违章地点", "违章行为", "罚款金额", "扣分", "处理状态", "合同ID",
             "登记时间", "经办人"},
            [&](int r, QVariantList& out) {
                const ViolationRow& v = violations[r];
                const ViolationKind& kind = kViolationKinds[v.kind];
                out << m_cars[v.car].plate << dateText(v.at) << u(kViolationPlaces[v.place])
                    << u(kind.act) << double(kind.fine) << kind.points << states[v.state]
                    << (v.contract >= 0 ? QVariant(contractBase + v.contract) : noNumber)
                    << dateText(v.registered) << clerks[v.clerk];
            },
            int(violations.size())))
        return false;
    qint64 holdBase = 0, violationBase = 0;
    if (!firstId(db, schema::kViolationHolds, int(holds.size()), &holdBase) ||
        !firstId(db, schema::kViolations, int(violations.size()), &violationBase))
        return false;

    // The trail's row of each of those writes, its changes as the program records them.
    enum Action : std::int8_t { RentOut, Return, Keep, Release, Register };
    const QString actions[] = {AuditLog::kRentOut, AuditLog::kReturn,
                               QStringLiteral("违章押金留存"), QStringLiteral("退还违章押金"),
                               QStringLiteral("违章登记")};
    struct Written {
        std::int64_t at;
        int row;  // the contract's, the hold's or the violation's index
        std::int8_t action, clerk;
    };
    std::vector<Written> trail;
    trail.reserve(std::size_t(n) * 2 + holds.size() * 2 + violations.size());
    for (int i = 0; i < n; ++i) {
        trail.push_back({m_contracts[i].pickUp, i, RentOut, desk[i].outClerk});
        if (m_contracts[i].back >= 0)
            trail.push_back({m_contracts[i].back, i, Return, desk[i].backClerk});
    }
    for (int h = 0; h < int(holds.size()); ++h) {
        trail.push_back({holds[h].kept, h, Keep, holds[h].clerk});
        if (holds[h].released >= 0)
            trail.push_back({holds[h].released, h, Release, holds[h].releaseClerk});
    }
    for (int v = 0; v < int(violations.size()); ++v)
        trail.push_back({violations[v].registered, v, Register, violations[v].clerk});
    std::stable_sort(trail.begin(), trail.end(),
                     [](const Written& a, const Written& b) { return a.at < b.at; });
    const QVariant none;
    return insertRows(
        db, schema::kAuditLog, {"时间", "管理员", "柜台", "操作", "数据表", "记录ID", "变更内容"},
        [&](int r, QVariantList& out) {
            const Written& w = trail[r];
            QString table = schema::kContracts;
            qint64 id = contractBase + w.row;
            AuditLog::Row before, after;
            switch (w.action) {
                case RentOut: {
                    const Contract& c = m_contracts[w.row];
                    after = {{"车牌ID", m_cars[c.car].plate},
                             {"租车时间", dateText(c.pickUp)},
                             {"合同状态", QStringLiteral("出租")},
                             {"实收押金费用", yuan(c.deposit)}};
                    break;
                }
                case Return: {
                    const Contract& c = m_contracts[w.row];
                    before = {{"合同状态", QStringLiteral("出租")},
                              {"归还日期", none},
                              {"实际租车费用", none}};
                    after = {{"合同状态", QStringLiteral("归还")},
                             {"归还日期", dateText(c.back)},
                             {"实际租车费用", yuan(c.charge)}};
                    break;
                }
                case Keep:
                case Release: {
                    const Hold& h = holds[w.row];
                    table = schema::kViolationHolds;
                    id = holdBase + w.row;
                    if (w.action == Keep) {
                        after = {{"合同ID", contractBase + h.contract},
                                 {"留存金额", qlonglong(h.amount)},
                                 {"到期日期", dateText(h.due)},
                                 {"状态", schema::kHoldKept}};
                    } else {
                        before = {
                            {"状态", schema::kHoldKept}, {"扣除罚款", none}, {"退还时间", none}};
                        after = {{"状态", schema::kHoldReleased},
                                 {"扣除罚款", qlonglong(h.fines)},
                                 {"退还时间", dateText(h.released)}};
                    }
                    break;
                }
                default: {
                    const ViolationRow& v = violations[w.row];
                    table = schema::kViolations;
                    id = violationBase + w.row;
                    after = {
                        {"车牌ID", m_cars[v.car].plate},
                        {"违章时间", dateText(v.at)},
                        {"处理状态", states[v.state]},
                        {"合同ID", v.contract >= 0 ? QVariant(contractBase + v.contract) : none}};
                }
            }
            out << dateText(w.at) << clerks[w.clerk]
                << QStringLiteral("前台%1").arg(w.clerk % 2 + 1) << actions[w.action] << table << id
                << QString::fromUtf8(QJsonDocument(AuditLog::changes(table, before, after))
                                         .toJson(QJsonDocument::Compact));
        },
        int(trail.size()));
}
