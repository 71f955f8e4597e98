#include "PaperBenchmark.h"

#include <QDir>
#include <QTemporaryDir>
#include <cstdio>

#include "BenchContext.h"
#include "Measure.h"
#include "print/PaperLayout.h"
#include "print/PaperLoader.h"
#include "print/PaperTexts.h"

namespace {

QString filled(qsizetype size) {
    const QString piece = QStringLiteral("车身右侧后门有划痕,客户已确认;");
    QString text;
    while (text.size() < size) text += piece;
    text.truncate(size);
    return text;
}

ContractPaper usualContract() {
    ContractPaper p;
    p.shop = {QStringLiteral("青桐租车城东店"), QStringLiteral("城东路18号"),
              QStringLiteral("0571-88886666")};
    p.contractNo = QStringLiteral("2024060710000067");
    p.printedAt = QDateTime(QDate(2024, 6, 7), QTime(10, 0));
    p.customer = {QStringLiteral("张三"),
                  QStringLiteral("110101199001011234"),
                  QStringLiteral("13800138000"),
                  QStringLiteral("金卡"),
                  QStringLiteral("310101199001011234"),
                  QStringLiteral("C1"),
                  QStringLiteral("2031-05-31")};
    p.car = {QStringLiteral("京A10001"), QStringLiteral("轿车"), QStringLiteral("大众帕萨特"),
             QStringLiteral("珍珠白")};
    p.mode = QStringLiteral("日租");
    p.pickUp = p.printedAt;
    p.plannedReturn = p.printedAt.addDays(3);
    p.feeLines = {QStringLiteral("日租 周末数 2 非周末数 1 原金额 800 折扣后 720")};
    p.out = {QStringLiteral("12000 公里"), QStringLiteral("6/8"), QStringLiteral("左后门划痕")};
    p.terms = defaultRentalTerms();
    p.clerk = QStringLiteral("王经理");
    return p;
}

ContractPaper contractAtBounds() {
    using namespace papertexts;
    ContractPaper p = usualContract();
    for (QString* line : {&p.shop.name, &p.shop.address, &p.shop.phone, &p.customer.name,
                          &p.customer.idCard, &p.customer.phone, &p.customer.memberType,
                          &p.car.plate, &p.car.type, &p.car.name, &p.car.colour, &p.mode, &p.clerk})
        *line = filled(kMaxLine);
    p.feeLines = {filled(kMaxNote)};
    p.out.damage = filled(kMaxNote);
    p.terms = filled(kMaxTerms);
    return p;
}

double writtenMs(const ContractPaper& paper, const QString& path) {
    const double start = bench::nowMs();
    const Result<> written = writePdf(paper, path);
    const double ms = bench::nowMs() - start;
    if (!written) {
        std::fprintf(stderr, "paper_at_bounds: %s\n", qPrintable(written.failure().text));
        return -1.0;
    }
    return ms;
}

}  // namespace

void runPaperBenchmark(const BenchContext& ctx) {
    QTemporaryDir dir(QDir(ctx.workDir).filePath(QStringLiteral("paper-XXXXXX")));
    const QString path = QDir(dir.path()).filePath(QStringLiteral("paper.pdf"));
    const ContractPaper atBounds = contractAtBounds();
    const ContractPaper usual = usualContract();
    bench::sideBySide(
        QStringLiteral("paper_at_bounds"), ctx.runs, [&] { return writtenMs(atBounds, path); },
        [&] { return writtenMs(usual, path); });
}
