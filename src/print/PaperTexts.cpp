#include "print/PaperTexts.h"

#include <QList>

namespace papertexts {

namespace {

struct Text {
    QString name;
    const QString* text;
    qsizetype bound;
};

Result<> checkAll(const QList<Text>& texts) {
    for (const Text& t : texts)
        if (t.text->size() > t.bound)
            return Failure{kTooLongMessage.arg(t.name).arg(t.text->size()).arg(t.bound)};
    return {};
}

// The head every paper has: the shop, the contract, the customer it is handed to.
QList<Text> head(const ShopInfo& shop, const QString& contractNo, const CustomerInfo& customer) {
    return {{QStringLiteral("设置 ShopName"), &shop.name, kMaxLine},
            {QStringLiteral("设置 ShopAddress"), &shop.address, kMaxLine},
            {QStringLiteral("设置 ShopPhone"), &shop.phone, kMaxLine},
            {QStringLiteral("合同编号"), &contractNo, kMaxLine},
            {QStringLiteral("客户名称"), &customer.name, kMaxLine},
            {QStringLiteral("身份证号"), &customer.idCard, kMaxLine},
            {QStringLiteral("电话"), &customer.phone, kMaxLine}};
}

QList<Text> common(const ShopInfo& shop, const QString& contractNo, const CustomerInfo& customer,
                   const CarInfo& car, const QString& mode, const QString& clerk) {
    return head(shop, contractNo, customer) +
           QList<Text>{{QStringLiteral("会员类型"), &customer.memberType, kMaxLine},
                       {QStringLiteral("车牌号码"), &car.plate, kMaxLine},
                       {QStringLiteral("车辆类型"), &car.type, kMaxLine},
                       {QStringLiteral("车辆名称"), &car.name, kMaxLine},
                       {QStringLiteral("车辆颜色"), &car.colour, kMaxLine},
                       {QStringLiteral("租赁模式"), &mode, kMaxLine},
                       {QStringLiteral("经办人"), &clerk, kMaxLine}};
}

}  // namespace

Result<> check(const ContractPaper& p) {
    const QString feeLines = p.feeLines.join(QLatin1Char('\n'));
    QList<Text> texts = common(p.shop, p.contractNo, p.customer, p.car, p.mode, p.clerk);
    texts += {{QStringLiteral("费用说明"), &feeLines, kMaxNote},
              {QStringLiteral("出车里程"), &p.out.odometer, kMaxLine},
              {QStringLiteral("出车油量"), &p.out.fuel, kMaxLine},
              {QStringLiteral("出车车况"), &p.out.damage, kMaxNote},
              {QStringLiteral("租赁条款"), &p.terms, kMaxTerms}};
    return checkAll(texts);
}

Result<> check(const ReceiptPaper& p) {
    QList<Text> texts = common(p.shop, p.contractNo, p.customer, p.car, p.mode, p.clerk);
    texts += {{QStringLiteral("出车里程"), &p.out.odometer, kMaxLine},
              {QStringLiteral("出车油量"), &p.out.fuel, kMaxLine},
              {QStringLiteral("出车车况"), &p.out.damage, kMaxNote},
              {QStringLiteral("还车里程"), &p.back.odometer, kMaxLine},
              {QStringLiteral("还车油量"), &p.back.fuel, kMaxLine},
              {QStringLiteral("还车车况"), &p.back.damage, kMaxNote},
              {QStringLiteral("行驶里程"), &p.distance, kMaxLine},
              {QStringLiteral("油量变化"), &p.fuelChange, kMaxLine},
              {QStringLiteral("备注"), &p.remark, kMaxNote}};
    return checkAll(texts);
}

Result<> check(const HoldReleasePaper& p) {
    QList<Text> texts = head(p.shop, p.contractNo, p.customer);
    texts += {{QStringLiteral("车牌号码"), &p.plate, kMaxLine},
              {QStringLiteral("支付方式"), &p.method, kMaxLine},
              {QStringLiteral("经办人"), &p.clerk, kMaxLine}};
    for (const HoldReleasePaper::Fine& fine : p.fines)
        texts += {{QStringLiteral("违章地点"), &fine.place, kMaxNote},
                  {QStringLiteral("违章行为"), &fine.act, kMaxNote}};
    return checkAll(texts);
}

QString withoutDirectionControls(QString text) {
    text.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x200E ||
               u == 0x200F || u == 0x061C;
    });
    return text;
}

}  // namespace papertexts
