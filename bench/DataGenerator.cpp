#include "DataGenerator.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>

#include "CivilTime.h"
#include "Rng.h"
#include "SampleText.h"
#include "data/Database.h"
#include "shell/AdminAccounts.h"
#include "util/PasswordHash.h"

using namespace sampletext;

namespace {

const std::int64_t kFirstDay = civiltime::fromFields(2017, 1, 1);
const std::int64_t kNow = civiltime::fromFields(2025, 1, 1);
constexpr std::int64_t kDay = 86400;
constexpr int kOpenWindowDays = 30;

QString u(const char* text) {
    return QString::fromUtf8(text);
}
QString dateText(std::int64_t seconds) {
    return QString::fromStdString(civiltime::text(seconds));
}
double cents(double amount) {
    return std::round(amount * 100.0) / 100.0;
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
           fillAdministrators(db);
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

            const Car& car =
                isOpen ? m_cars[m_openCars[nextOpenCar++]] : m_cars[rng.below(m_cars.size())];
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
        },
        n);
}

bool DataGenerator::fillAdministrators(Database& db) {
    // The bench logs in only through the window it measures; a cheap hash keeps generation fast.
    passwords::useMinimalCostForTests(true);
    AdminAccounts accounts(db);
    const QString name = QStringLiteral("admin");
    const Result<> created = accounts.create(Actor{name, Role::Manager}, name, name);
    passwords::useMinimalCostForTests(false);
    if (!created) m_error = created.failure().text;
    return created.ok();
}
