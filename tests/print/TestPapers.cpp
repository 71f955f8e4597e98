#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include "data/Settings.h"
#include "print/PaperLayout.h"
#include "print/PaperLoader.h"
#include "print/PaperTexts.h"
#include "print/PdfReader.h"
#include "rental/Money.h"
#include "rental/RentalContract.h"
#include "rental/RentalFixture.h"
#include "shell/Session.h"
#include "support/TestSupport.h"
#include "support/VerifyResult.h"
#include "util/Helpers.h"

namespace {

const QString kContractNo = QStringLiteral("2024060710000067");
const Actor kClerk{QStringLiteral("王经理"), Role::Clerk};

// Thirty characters, none of them a blank to break at.
QString longName() {
    QString name = QStringLiteral("欧阳");
    for (int i = 0; i < 28; ++i) name += QChar(0x5A00 + 37 * i);
    return name;
}

// Two thousand characters ending in a mark, so a cut tail shows.
QString longRemark() {
    const QString sentence = QStringLiteral("车身右侧后门有划痕,客户已确认;");
    QString remark;
    while (remark.size() < 1995) remark += sentence;
    remark.truncate(1995);
    return remark + QStringLiteral("备注结束。");
}

// A paper with every text filled, as loadContractPaper fills one.
ContractPaper fullContract() {
    ContractPaper p;
    p.shop = {QStringLiteral("青桐租车城东店"), QStringLiteral("城东路18号"),
              QStringLiteral("0571-88886666")};
    p.contractNo = kContractNo;
    p.printedAt = QDateTime(QDate(2024, 6, 7), QTime(10, 0));
    p.customer = {longName(),
                  QStringLiteral("110101199001011234"),
                  QStringLiteral("13800138000"),
                  QStringLiteral("金卡"),
                  QStringLiteral("310101199001011234"),
                  QStringLiteral("C1"),
                  QStringLiteral("2031-05-31")};
    p.secondDriver = p.customer;
    p.car = {QStringLiteral("京A10001"), QStringLiteral("轿车"), QStringLiteral("大众帕萨特"),
             QStringLiteral("珍珠白")};
    p.mode = QStringLiteral("日租");
    p.pickUp = p.printedAt;
    p.plannedReturn = p.printedAt.addDays(3);
    p.feeLines = {QStringLiteral("日租 周末数 2 非周末数 1 原金额 800 折扣后 720")};
    p.fee = Money::fromCents(72000);
    p.deposit = Money::fromCents(272000);
    p.out = {QStringLiteral("12000 公里"), QStringLiteral("6/8"), QStringLiteral("左后门划痕")};
    p.terms = longRemark();
    p.clerk = kClerk.name;
    return p;
}

QString repeated(const QString& piece, qsizetype size) {
    QString text;
    while (text.size() < size) text += piece;
    text.truncate(size);
    return text;
}

QStringList leftovers(const QString& dir) {
    return QDir(dir).entryList({QStringLiteral(".*.part")}, QDir::Files | QDir::Hidden);
}

struct Pdf {
    bool written = false;
    QFileDevice::Permissions permissions;
    QString text;  // squeezed
    int pages = 0;
    QList<pdfreader::Font> fonts;
    QString qr;
};

// Written over an older, world-readable file of the same name, as a second print would.
template <typename Paper>
Pdf readBack(const Paper& paper) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("paper.pdf"));
    QFile old(path);
    if (old.open(QIODevice::WriteOnly)) old.write(QByteArray(200000, 'x'));
    old.close();
    old.setPermissions(old.permissions() | QFileDevice::ReadOther);
    const Result<> written = writePdf(paper, path);
    return {written.ok(),
            QFile::permissions(path),
            pdfreader::squeezed(pdfreader::text(path)),
            pdfreader::pages(path),
            pdfreader::fonts(path),
            pdfreader::decodedQr(path)};
}

// Private to its owner, one page, every font embedded, the QR code reads back as the contract
// number, every text there.
void verifyPdf(const Pdf& pdf, const QStringList& expected) {
    QVERIFY(pdf.written);
    QCOMPARE(pdf.permissions, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                  QFileDevice::ReadUser | QFileDevice::WriteUser);
    QCOMPARE(pdf.pages, 1);
    QVERIFY(!pdf.fonts.isEmpty());
    for (const pdfreader::Font& font : pdf.fonts) QVERIFY2(font.embedded, qPrintable(font.name));
    QCOMPARE(pdf.qr, kContractNo);
    for (const QString& text : expected)
        QVERIFY2(pdf.text.contains(pdfreader::squeezed(text)), qPrintable(text));
}

}  // namespace

class TestPapers : public QObject {
    Q_OBJECT

    std::unique_ptr<RentalFixture> m_shop;

    // The Overview's rental, or the same for a customer of the given name.
    void rentOut(const QString& customerName) {
        if (customerName != QStringLiteral("张三")) {
            m_shop->db->addCustomer(customerName, QStringLiteral("110101199202022345"),
                                    QStringLiteral("金卡"));
            m_shop->customer =
                m_shop->db->customerText(customerName, QStringLiteral("110101199202022345"));
        }
        QVERIFY(m_shop->db->exec(
            QStringLiteral("update {客户信息} set {电话} = ? where {客户名称} = ?"),
            {QStringLiteral("13800138000"), customerName}));
        const qint64 id = m_shop->rentOut();
        QVERIFY(id > 0);
        QVERIFY(m_shop->db->exec(
            QStringLiteral("update {汽车租赁信息} set {出车里程} = ?, {出车油量} = ?, "
                           "{出车车况} = ? where {ID} = ?"),
            {12000, 6, QStringLiteral("左后门划痕"), id}));
    }

    void returnCar(double fuel, double repair, const QString& remark, Money hold = {}) {
        ReturnRecord r;
        r.violationDeposit = hold;
        r.paymentMethod = QStringLiteral("现金");
        r.pickUp = RentalFixture::friday();
        r.plannedReturn = RentalFixture::monday();
        r.actualReturn = RentalFixture::monday();
        r.fuel = testsupport::yuan(fuel);
        r.repair = testsupport::yuan(repair);
        r.overtimeHours = 3;
        r.remark = remark;
        r.actualCharge = testsupport::yuan(720 + fuel + repair + 60);
        r.back = {12480, 4, QStringLiteral("前保险杠凹陷")};
        const qint64 id =
            m_shop->db->scalar(QStringLiteral("select max({ID}) from {汽车租赁信息}")).toLongLong();
        QVERIFY(RentalService(m_shop->db->db()).returnCar(testsupport::kManager, id, r));
    }

private slots:
    void initTestCase() { testsupport::initEnvironment(); }
    void init() {
        m_shop = std::make_unique<RentalFixture>();
        QVERIFY(m_shop->db->exec(
            QStringLiteral("update {车辆信息} set {车辆类型} = ?, {车辆名称} = ?, {车辆颜色} = ? "
                           "where {车牌号码} = ?"),
            {QStringLiteral("轿车"), QStringLiteral("大众帕萨特"), QStringLiteral("珍珠白"),
             RentalFixture::kPlate}));
        QVERIFY_RESULT(
            settings::WriteSetting(settings::kShopName, QStringLiteral("青桐租车城东店")));
        QVERIFY_RESULT(
            settings::WriteSetting(settings::kShopAddress, QStringLiteral("城东路18号%4栋")));
        QVERIFY_RESULT(
            settings::WriteSetting(settings::kShopPhone, QStringLiteral("0571-88886666")));
        QFile::remove(rentalTermsPath());
    }
    void cleanup() { m_shop.reset(); }

    void contract_data() {
        QTest::addColumn<QString>("customerName");
        QTest::addColumn<QByteArray>("termsFile");
        QTest::addColumn<QString>("terms");
        QTest::newRow("overview rental, built-in terms")
            << QStringLiteral("张三") << QByteArray() << defaultRentalTerms();
        QTest::newRow("30-character name, long terms saved by Notepad")
            << longName() << QByteArray("\xEF\xBB\xBF") + longRemark().toUtf8() + "\r\n"
            << longRemark();
        // Notepad's "ANSI" on a Chinese Windows.
        QTest::newRow("terms saved in GB18030")
            << QStringLiteral("张三")
            << QByteArray(
                   "\xD2\xBB\xA1\xA2\xD7\xE2\xB3\xB5\xD0\xEB\xB3\xD6\xB1\xBE\xC8\xCB"
                   "\xC9\xED\xB7\xDD\xD6\xA4\x2C\xD3\xE2\xC6\xDA\xB0\xB4\xD0\xA1\xCA"
                   "\xB1\xBC\xC6\xB7\xD1\xA1\xA3\r\n")
            << QStringLiteral("一、租车须持本人身份证,逾期按小时计费。");
        QTest::newRow("terms file of blanks only")
            << QStringLiteral("张三") << QByteArray(" \r\n") << defaultRentalTerms();
    }
    void contract() {
        QFETCH(QString, customerName);
        QFETCH(QByteArray, termsFile);
        QFETCH(QString, terms);
        if (!termsFile.isNull()) {
            QFile file(rentalTermsPath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(termsFile);
        }
        rentOut(customerName);

        const Result<ContractPaper> paper =
            loadContractPaper(m_shop->db->db(), kClerk, kContractNo);
        QVERIFY_RESULT(paper);
        QCOMPARE(paper->customer.name, customerName);
        QCOMPARE(paper->fee, Money::fromCents(72000));
        QCOMPARE(paper->deposit, Money::fromCents(272000));
        // Priced again from the stored contract, in one run as the editor's label shows it.
        const QString explanation = QStringLiteral(
            "日租 周末数 2 非周末数 1 会员类型 : 金卡  打折率 0.9  原金额 800 折扣后 720");
        QCOMPARE(paper->feeLines, QStringList{explanation});
        QCOMPARE(paper->terms, terms);

        verifyPdf(readBack(*paper),
                  {QStringLiteral("出租合同"),
                   QStringLiteral("青桐租车城东店"),
                   QStringLiteral("城东路18号%4栋"),
                   QStringLiteral("0571-88886666"),
                   kContractNo,
                   paper->printedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                   customerName,
                   customerName == QStringLiteral("张三") ? QStringLiteral("110101199001011234")
                                                          : QStringLiteral("110101199202022345"),
                   QStringLiteral("13800138000"),
                   QStringLiteral("金卡"),
                   RentalFixture::kPlate,
                   QStringLiteral("轿车"),
                   QStringLiteral("大众帕萨特"),
                   QStringLiteral("珍珠白"),
                   QStringLiteral("日租"),
                   QStringLiteral("计划租期2024-06-07 10:00 至 2024-06-10 10:00"),
                   explanation,
                   QStringLiteral("720.00 元"),
                   QStringLiteral("2720.00 元"),
                   QStringLiteral("出车里程12000 公里"),
                   QStringLiteral("出车油量6/8"),
                   QStringLiteral("车况左后门划痕"),
                   terms,
                   QStringLiteral("客户签字"),
                   QStringLiteral("经办人: ") + kClerk.name});
    }

    // Both drivers stand on the contract with their licences, read back from the PDF.
    void bothDriversWithTheirLicences() {
        rentOut(QStringLiteral("张三"));
        m_shop->db->addCustomer(QStringLiteral("李四"), QStringLiteral("110101198502021234"),
                                QStringLiteral("金卡"));
        const QString licence = QStringLiteral(
            "update {客户信息} set {驾驶证号} = ?, {驾驶证准驾车型} = ?, "
            "{驾驶证有效期至} = ? where {客户名称} = ?");
        QVERIFY(
            m_shop->db->exec(licence, {QStringLiteral("310101199001011234"), QStringLiteral("C1"),
                                       QStringLiteral("2031-05-31"), QStringLiteral("张三")}));
        QVERIFY(
            m_shop->db->exec(licence, {QStringLiteral("320101198502021234"), QStringLiteral("C2"),
                                       QStringLiteral("2029-12-31"), QStringLiteral("李四")}));
        QVERIFY(m_shop->db->exec(QStringLiteral("update {汽车租赁信息} set {第二驾驶人ID} = ?"),
                                 {m_shop->db->customerText(QStringLiteral("李四"),
                                                           QStringLiteral("110101198502021234"))}));

        const Result<ContractPaper> paper =
            loadContractPaper(m_shop->db->db(), kClerk, kContractNo);
        QVERIFY_RESULT(paper);
        QCOMPARE(paper->secondDriver.name, QStringLiteral("李四"));
        const Pdf pdf = readBack(*paper);
        verifyPdf(pdf, {QStringLiteral("驾驶证号310101199001011234"), QStringLiteral("准驾车型C1"),
                        QStringLiteral("驾驶证有效期至2031-05-31"), QStringLiteral("第二驾驶人"),
                        QStringLiteral("姓名李四"), QStringLiteral("身份证号110101198502021234"),
                        QStringLiteral("驾驶证号320101198502021234"), QStringLiteral("准驾车型C2"),
                        QStringLiteral("驾驶证有效期至2029-12-31")});

        // Without a second driver the block is left out.
        QVERIFY(m_shop->db->exec(QStringLiteral("update {汽车租赁信息} set {第二驾驶人ID} = ?"),
                                 {QString()}));
        const Result<ContractPaper> alone =
            loadContractPaper(m_shop->db->db(), kClerk, kContractNo);
        QVERIFY_RESULT(alone);
        QVERIFY(!readBack(*alone).text.contains(QStringLiteral("第二驾驶人")));
    }

    void explanationAsTheEditorShowsIt() {
        rentOut(QStringLiteral("张三"));
        const Result<ContractPaper> paper = loadContractPaper(m_shop->db->db(), kClerk, kContractNo,
                                                              QStringLiteral("第一行\n\n第二行"));
        QVERIFY_RESULT(paper);
        QCOMPARE(paper->feeLines,
                 QStringList({QStringLiteral("第一行"), QStringLiteral("第二行")}));
    }

    void shopNameDefaultsToTheTitle() {
        QVERIFY_RESULT(settings::WriteSetting(settings::kShopName, QString()));
        QCOMPARE(shopInfo().name, AppTitle());
        QCOMPARE(shopInfo().phone, QStringLiteral("0571-88886666"));
    }

    void receipt_data() {
        QTest::addColumn<QString>("customerName");
        QTest::addColumn<double>("fuel");
        QTest::addColumn<double>("repair");
        QTest::addColumn<QString>("remark");
        QTest::addColumn<QString>("settlement");
        // Deposit 2720; rent 720 and 3 overtime hours at 20.
        QTest::newRow("overview rental: change")
            << QStringLiteral("张三") << 50.0 << 0.0 << QStringLiteral("油箱未加满")
            << QStringLiteral("应找零 1890.00 元");
        QTest::newRow("top-up") << QStringLiteral("张三") << 0.0 << 2500.5 << QString()
                                << QStringLiteral("应补齐差价 560.50 元");
        QTest::newRow("even") << QStringLiteral("张三") << 1940.0 << 0.0 << QString()
                              << QStringLiteral("押金与实际租车费用相等");
        QTest::newRow("30-character name, 2000-character remark")
            << longName() << 50.0 << 0.0 << longRemark() << QStringLiteral("应找零 1890.00 元");
    }
    void receipt() {
        QFETCH(QString, customerName);
        QFETCH(double, fuel);
        QFETCH(double, repair);
        QFETCH(QString, remark);
        QFETCH(QString, settlement);
        rentOut(customerName);
        returnCar(fuel, repair, remark);

        const Result<ReceiptPaper> paper = loadReceiptPaper(m_shop->db->db(), kClerk, kContractNo);
        QVERIFY_RESULT(paper);
        QCOMPARE(paper->rent, Money::fromCents(72000));
        QCOMPARE(paper->overtime, Money::fromCents(6000));
        QCOMPARE(paper->actualCharge, Money::fromNumber(720 + fuel + repair + 60));
        QCOMPARE(paper->remark, remark);

        verifyPdf(
            readBack(*paper),
            {QStringLiteral("还车结算单"),
             QStringLiteral("青桐租车城东店"),
             kContractNo,
             customerName,
             RentalFixture::kPlate,
             QStringLiteral("轿车"),
             QStringLiteral("大众帕萨特"),
             QStringLiteral("珍珠白"),
             QStringLiteral("2024-06-07 10:00 至 2024-06-10 10:00"),
             QStringLiteral("租金720.00 元"),
             QStringLiteral("加油费") + Money::fromNumber(fuel).fixedText() + QStringLiteral(" 元"),
             QStringLiteral("罚单0.00 元"),
             QStringLiteral("维修费用") + Money::fromNumber(repair).fixedText() +
                 QStringLiteral(" 元"),
             QStringLiteral("超时费用3 小时 × 20.00 元 = 60.00 元"),
             QStringLiteral("其它费用0.00 元"),
             QStringLiteral("实际租车费用") + paper->actualCharge.fixedText(),
             QStringLiteral("实收押金2720.00 元"),
             QStringLiteral("结算") + settlement,
             QStringLiteral("出车里程12000 公里"),
             QStringLiteral("还车里程12480 公里"),
             QStringLiteral("行驶里程480 公里"),
             QStringLiteral("出车油量6/8"),
             QStringLiteral("还车油量4/8"),
             QStringLiteral("油量变化少 2 格"),
             QStringLiteral("出车车况左后门划痕"),
             QStringLiteral("还车车况前保险杠凹陷"),
             remark,
             QStringLiteral("客户签字"),
             QStringLiteral("经办人: ") + kClerk.name});
    }

    // Of the change of 1940.00 the shop keeps 500 back for violations, due 30 days after the
    // return; the receipt says so before and after the return is confirmed.
    void receiptShowsTheViolationHold() {
        rentOut(QStringLiteral("张三"));
        ReturnRecord pending;
        pending.actualReturn = RentalFixture::monday();
        pending.actualCharge = testsupport::yuan(780);
        pending.violationDeposit = testsupport::yuan(500);
        const Result<ReceiptPaper> before =
            loadReceiptPaper(m_shop->db->db(), kClerk, kContractNo, &pending);
        QVERIFY_RESULT(before);
        QCOMPARE(before->violationHold, testsupport::yuan(500));
        QCOMPARE(before->holdDue, QDate(2024, 7, 10));

        returnCar(0, 0, QString(), testsupport::yuan(500));
        const Result<ReceiptPaper> paper = loadReceiptPaper(m_shop->db->db(), kClerk, kContractNo);
        QVERIFY_RESULT(paper);
        verifyPdf(readBack(*paper),
                  {QStringLiteral("结算应找零 1940.00 元"),
                   QStringLiteral("违章押金(留存)500.00 元,2024-07-10 到期"),
                   QStringLiteral("实际退还1440.00 元")});
    }

    void receiptBeforeTheReturnIsConfirmed() {
        rentOut(QStringLiteral("张三"));
        const Result<ReceiptPaper> stored = loadReceiptPaper(m_shop->db->db(), kClerk, kContractNo);
        QVERIFY(!stored);
        QCOMPARE(stored.failure().text, kNotReturnedMessage.arg(kContractNo));

        ReturnRecord pending;

        pending.paymentMethod = QStringLiteral("现金");
        pending.pickUp = RentalFixture::friday();
        pending.actualReturn = RentalFixture::monday().addDays(1);
        pending.overtimeHours = 1.5;
        // As the window priced it: Friday to Tuesday is 2 weekend and 2 other days, 1000 at 90 %,
        // and 1.5 overtime hours at 20.
        pending.actualCharge = testsupport::yuan(930);
        const Result<ReceiptPaper> paper =
            loadReceiptPaper(m_shop->db->db(), kClerk, kContractNo, &pending);
        QVERIFY_RESULT(paper);
        QCOMPARE(paper->actualReturn, pending.actualReturn);
        QCOMPARE(paper->overtime, Money::fromCents(3000));
        QCOMPARE(paper->rent, Money::fromCents(90000));
        QCOMPARE(paper->outcome, ReceiptPaper::Outcome::Change);
        QCOMPARE(paper->settlement, Money::fromCents(179000));
        // Nothing typed for the return yet: the rent-out readings alone.
        QCOMPARE(paper->out.odometer, QStringLiteral("12000 公里"));
        QCOMPARE(paper->back.odometer, QStringLiteral("未记录"));
        QCOMPARE(paper->distance, QStringLiteral("未记录"));
        QCOMPARE(paper->fuelChange, QStringLiteral("未记录"));
    }

    // An hourly price the shop's older data holds beyond the cent prints as stored, and the
    // charge is rounded once: 4 × 12.345 = 49.38, not 4 × 12.35 = 49.40.
    void overtimePriceBeyondTheCent() {
        QVERIFY(m_shop->db->exec(
            QStringLiteral("update {车辆信息} set {超时费用} = ? where {车牌号码} = ?"),
            {12.345, RentalFixture::kPlate}));
        rentOut(QStringLiteral("张三"));
        ReturnRecord pending;
        pending.pickUp = RentalFixture::friday();
        pending.actualReturn = RentalFixture::monday();
        pending.overtimeHours = 4;
        pending.actualCharge = testsupport::yuan(769.38);
        const Result<ReceiptPaper> paper =
            loadReceiptPaper(m_shop->db->db(), kClerk, kContractNo, &pending);
        QVERIFY_RESULT(paper);
        QCOMPARE(paper->overtime, Money::fromCents(4938));
        QCOMPARE(paper->rent, Money::fromCents(72000));
        verifyPdf(readBack(*paper), {QStringLiteral("超时费用4 小时 × 12.345 元 = 49.38 元"),
                                     QStringLiteral("租金720.00 元")});
    }

    void unknownContract() {
        rentOut(QStringLiteral("张三"));
        const QString missing = QStringLiteral("19990101000000011");
        const Result<ContractPaper> contract = loadContractPaper(m_shop->db->db(), kClerk, missing);
        QVERIFY(!contract);
        QCOMPARE(contract.failure().text, kNoSuchContractMessage.arg(missing));
        const Result<ReceiptPaper> receipt = loadReceiptPaper(m_shop->db->db(), kClerk, missing);
        QVERIFY(!receipt);
        QCOMPARE(receipt.failure().text, kNoSuchContractMessage.arg(missing));
    }

    void unwritableFile() {
        ContractPaper paper;
        paper.contractNo = kContractNo;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("missing/paper.pdf"));
        const Result<> written = writePdf(paper, path);
        QVERIFY(!written);
        QVERIFY2(written.failure().text.contains(path), qPrintable(written.failure().text));
    }

    // A device nothing can be painted on: the paper is not reported as laid out.
    void nothingPaintedIsNotDone() {
        QTemporaryDir dir;
        QPdfWriter writer(dir.filePath(QStringLiteral("missing/paper.pdf")));
        const Result<> painted = renderPaper(fullContract(), &writer);
        QVERIFY(!painted);
        QCOMPARE(painted.failure().text, QStringLiteral("纸张未能排版,没有打印任何内容。"));
    }

    // Saved over what may be at the chosen name: a new file of the owner's alone takes the name,
    // and nothing the name pointed at is written, created or changed.
    void writtenOverPlantedNames_data() {
        QTest::addColumn<QString>("planted");
        QTest::newRow("link to another file") << QStringLiteral("link");
        QTest::newRow("dangling link") << QStringLiteral("dangling");
        QTest::newRow("world-writable file") << QStringLiteral("open file");
        QTest::newRow("another account's world-writable file") << QStringLiteral("foreign file");
    }
    void writtenOverPlantedNames() {
        QFETCH(QString, planted);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("合同.pdf"));
        const QString target = dir.filePath(QStringLiteral("target"));
        const QByteArray targetBytes("somebody's data");
        if (planted != QStringLiteral("dangling")) {
            QFile file(planted.endsWith(QStringLiteral("file")) ? path : target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(targetBytes);
            file.close();
            QVERIFY(::chmod(QFile::encodeName(file.fileName()).constData(), 0666) == 0);
        }
        if (planted == QStringLiteral("link") || planted == QStringLiteral("dangling"))
            QVERIFY(QFile::link(target, path));
        if (planted == QStringLiteral("foreign file") &&
            ::chown(QFile::encodeName(path).constData(), 65534, 65534) != 0)
            QSKIP("only root can give a file to another account");
        struct stat before {};
        ::lstat(QFile::encodeName(path).constData(), &before);

        QVERIFY_RESULT(writePdf(fullContract(), path));

        struct stat after {};
        QCOMPARE(::lstat(QFile::encodeName(path).constData(), &after), 0);
        QVERIFY(S_ISREG(after.st_mode));
        QCOMPARE(after.st_mode & 07777, mode_t(0600));
        QCOMPARE(after.st_uid, ::geteuid());
        QVERIFY(after.st_ino != before.st_ino);
        QVERIFY(pdfreader::squeezed(pdfreader::text(path)).contains(QStringLiteral("出租合同")));
        if (planted == QStringLiteral("dangling")) QVERIFY(!QFileInfo::exists(target));
        if (planted == QStringLiteral("link")) {
            QFile file(target);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), targetBytes);
            QCOMPARE(QFileInfo(target).permissions() & QFileDevice::WriteOther,
                     QFileDevice::WriteOther);
        }
        QCOMPARE(leftovers(dir.path()), QStringList());
    }

    // Laid out on the page asked for: one page of that size, every word inside the margins, the
    // longest name and every line there.
    void laidOutOnThePage_data() {
        QTest::addColumn<QPageSize::PageSizeId>("page");
        QTest::newRow("A4") << QPageSize::A4;
        QTest::newRow("A5") << QPageSize::A5;
        QTest::newRow("Letter") << QPageSize::Letter;
    }
    void laidOutOnThePage() {
        QFETCH(QPageSize::PageSizeId, page);
        ContractPaper paper = fullContract();
        paper.terms = defaultRentalTerms();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("paper.pdf"));
        const QPageLayout layout = paperPageLayout(QPageSize(page));
        QVERIFY_RESULT(writePdf(paper, path, layout));

        const QList<pdfreader::Page> pages = pdfreader::layout(path);
        QCOMPARE(pages.size(), 1);
        const QSizeF size = QPageSize(page).size(QPageSize::Point);
        QVERIFY(qAbs(pages[0].size.width() - size.width()) < 1);
        QVERIFY(qAbs(pages[0].size.height() - size.height()) < 1);
        const QRectF printable = layout.paintRectPoints().toRectF().adjusted(-1, -1, 1, 1);
        QVERIFY(!pages[0].words.isEmpty());
        for (const pdfreader::Word& word : pages[0].words)
            QVERIFY2(printable.contains(word.box), qPrintable(word.text));
        const QString text = pdfreader::squeezed(pdfreader::text(path));
        for (const QString& expected :
             {paper.shop.name, paper.customer.name, paper.feeLines.first(), paper.terms,
              QStringLiteral("经办人: ") + kClerk.name, QStringLiteral("日期:____年____月____日")})
            QVERIFY2(text.contains(pdfreader::squeezed(expected)), qPrintable(expected));
        QCOMPARE(pdfreader::decodedQr(path), kContractNo);
    }

    // A text beyond what a paper carries is refused by name, before anything is laid out or
    // written; at its bound it prints whole.
    void textsBeyondTheirBound_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<qsizetype>("bound");
        QTest::newRow("customer name") << QStringLiteral("客户名称") << papertexts::kMaxLine;
        QTest::newRow("ID number") << QStringLiteral("身份证号") << papertexts::kMaxLine;
        QTest::newRow("condition") << QStringLiteral("出车车况") << papertexts::kMaxNote;
        QTest::newRow("fee lines") << QStringLiteral("费用说明") << papertexts::kMaxNote;
        QTest::newRow("terms") << QStringLiteral("租赁条款") << papertexts::kMaxTerms;
        QTest::newRow("shop name") << QStringLiteral("设置 ShopName") << papertexts::kMaxLine;
    }
    void textsBeyondTheirBound() {
        QFETCH(QString, field);
        QFETCH(qsizetype, bound);
        const auto textOf = [](qsizetype size) {
            return repeated(QStringLiteral("车身右侧划痕,"), size - 1) + QStringLiteral("终");
        };
        const auto filled = [&](qsizetype size) {
            ContractPaper p = fullContract();
            const QString text = textOf(size);
            if (field == QStringLiteral("客户名称")) p.customer.name = text;
            if (field == QStringLiteral("身份证号")) p.customer.idCard = text;
            if (field == QStringLiteral("出车车况")) p.out.damage = text;
            if (field == QStringLiteral("费用说明")) p.feeLines = {text};
            if (field == QStringLiteral("租赁条款")) p.terms = text;
            if (field == QStringLiteral("设置 ShopName")) p.shop.name = text;
            return p;
        };
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("paper.pdf"));
        const Result<> refused = writePdf(filled(bound + 1), path);
        QVERIFY(!refused);
        QCOMPARE(refused.failure().text,
                 papertexts::kTooLongMessage.arg(field).arg(bound + 1).arg(bound));
        QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());

        QElapsedTimer clock;
        clock.start();
        QVERIFY_RESULT(writePdf(filled(bound), path));
        qInfo("%s at its bound of %lld: laid out and written in %lld ms, %d page(s)",
              qPrintable(field), qint64(bound), qint64(clock.elapsed()), pdfreader::pages(path));
        // Its end is printed, so nothing before it was lost.
        const QString tail = textOf(bound).right(8);
        QVERIFY2(pdfreader::squeezed(pdfreader::text(path)).contains(tail), qPrintable(tail));
    }

    // The remark of a receipt and the terms file as the loader reads them.
    void loadedTextsBeyondTheirBound() {
        rentOut(QStringLiteral("张三"));
        returnCar(0, 0, repeated(QStringLiteral("油箱未加满;"), papertexts::kMaxNote + 1));
        const Result<ReceiptPaper> receipt =
            loadReceiptPaper(m_shop->db->db(), kClerk, kContractNo);
        QVERIFY(!receipt);
        QCOMPARE(receipt.failure().text, papertexts::kTooLongMessage.arg(QStringLiteral("备注"))
                                             .arg(papertexts::kMaxNote + 1)
                                             .arg(papertexts::kMaxNote));

        QFile file(rentalTermsPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(repeated(QStringLiteral("条"), papertexts::kMaxTerms + 1).toUtf8());
        file.close();
        const Result<ContractPaper> contract =
            loadContractPaper(m_shop->db->db(), kClerk, kContractNo);
        QVERIFY(!contract);
        QVERIFY2(contract.failure().text.contains(QDir::toNativeSeparators(rentalTermsPath())),
                 qPrintable(contract.failure().text));
        QVERIFY(contract.failure().text.contains(QString::number(papertexts::kMaxTerms)));
    }

    // A terms file of the wrong size or kind is refused at once, naming it, before it is read.
    void termsFileRefusedAtOnce_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("larger than a contract carries")
            << QStringLiteral("large")
            << QStringLiteral("合同条款文件 %1 过大(%2 字节),最多 %3 字节。");
        QTest::newRow("named pipe")
            << QStringLiteral("pipe") << QStringLiteral("合同条款文件 %1 不是普通文件。");
        QTest::newRow("folder") << QStringLiteral("folder")
                                << QStringLiteral("合同条款文件 %1 不是普通文件。");
        QTest::newRow("link to terms of somebody's")
            << QStringLiteral("link") << QStringLiteral("合同条款文件 %1 不是普通文件。");
    }
    void termsFileRefusedAtOnce() {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        const QString path = rentalTermsPath();
        const qint64 size = 50LL * 1024 * 1024;
        QTemporaryDir elsewhere;
        if (kind == QStringLiteral("large")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(size));  // sparse: its size is what counts
        } else if (kind == QStringLiteral("pipe")) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == QStringLiteral("link")) {
            QFile planted(elsewhere.filePath(QStringLiteral("terms.txt")));
            QVERIFY(planted.open(QIODevice::WriteOnly));
            planted.write("一、押金不退。");
            planted.close();
            QVERIFY(planted.link(path));
        } else {
            QVERIFY(QDir().mkdir(path));
        }
        const Result<QString> terms = rentalTerms();
        if (kind == QStringLiteral("folder"))
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
        QVERIFY(!terms);
        const QString shown = QDir::toNativeSeparators(path);
        QCOMPARE(terms.failure().text,
                 kind == QStringLiteral("large")
                     ? message.arg(shown).arg(size).arg(papertexts::kMaxTermsBytes)
                     : message.arg(shown));
    }

    // The refusal names the file as it is, when its folder's name holds a "%1" of its own.
    void termsRefusalNamesAFolderWithAPlaceholder_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("bound");
        QTest::newRow("too many bytes")
            << QByteArray(papertexts::kMaxTermsBytes + 1, 'a')
            << QStringLiteral("合同条款文件 %1 过大(%2 字节),最多 %3 字节。")
            << qint64(papertexts::kMaxTermsBytes + 1) << qint64(papertexts::kMaxTermsBytes);
        QTest::newRow("too many characters")
            << repeated(QStringLiteral("条"), papertexts::kMaxTerms + 1).toUtf8()
            << QStringLiteral("合同条款文件 %1 过长(%2 字),合同最多打印 %3 字。")
            << qint64(papertexts::kMaxTerms + 1) << qint64(papertexts::kMaxTerms);
    }
    void termsRefusalNamesAFolderWithAPlaceholder() {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        QFETCH(qint64, size);
        QFETCH(qint64, bound);
        QTemporaryDir parent;
        const QString folder = parent.filePath(QStringLiteral("门店%1资料"));
        QVERIFY(QDir().mkdir(folder));
        const QString programDir = settings::AppDir();
        settings::setAppDir(folder);
        const auto restore = qScopeGuard([&] { settings::setAppDir(programDir); });
        const QString path = rentalTermsPath();
        QVERIFY2(path.startsWith(folder), qPrintable(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), qint64(content.size()));
        file.close();
        const Result<QString> terms = rentalTerms();
        QVERIFY(!terms);
        // The path goes in last, so its own "%1" stays as it is.
        const QString expected = message.replace(QStringLiteral("%2"), QString::number(size))
                                     .replace(QStringLiteral("%3"), QString::number(bound))
                                     .replace(QStringLiteral("%1"), QDir::toNativeSeparators(path));
        QCOMPARE(terms.failure().text, expected);
    }

    // Direction controls in a printed value are dropped: the value prints in the order typed.
    void valuesPrintInTheOrderTyped_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("printed");
        QTest::newRow("right-to-left override")
            << QStringLiteral("\u202Eabc-123\u202C-ID") << QStringLiteral("abc-123-ID");
        QTest::newRow("right-to-left isolate")
            << QStringLiteral("\u2067abc-123\u2069-ID") << QStringLiteral("abc-123-ID");
        QTest::newRow("marks and embedding")
            << QStringLiteral("\u200F12\u202B34\u202C\u061C56\u200E") << QStringLiteral("123456");
    }
    void valuesPrintInTheOrderTyped() {
        QFETCH(QString, typed);
        QFETCH(QString, printed);
        ContractPaper paper = fullContract();
        paper.customer.idCard = typed;
        paper.out.damage = typed;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("paper.pdf"));
        QVERIFY_RESULT(writePdf(paper, path));
        // As the page shows it, left to right.
        const QString text = pdfreader::squeezed(pdfreader::pageText(path));
        QVERIFY2(text.contains(QStringLiteral("身份证号") + printed), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("车况") + printed), qPrintable(text));
    }

    void cents_data() {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 1890.0 << QStringLiteral("1890.00");
        QTest::newRow("sum that is not exact in binary") << 0.1 + 0.2 << QStringLiteral("0.30");
        QTest::newRow("half a cent, away from zero") << 0.125 << QStringLiteral("0.13");
        QTest::newRow("negative below one") << -0.5 << QStringLiteral("-0.50");
        QTest::newRow("negative") << -12.05 << QStringLiteral("-12.05");
    }
    void cents() {
        QFETCH(double, amount);
        QFETCH(QString, text);
        QCOMPARE(Money::fromNumber(amount).fixedText(), text);
    }
};

QTEST_MAIN(TestPapers)
#include "TestPapers.moc"
