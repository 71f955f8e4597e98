#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "audit/Actor.h"
#include "rental/Money.h"
#include "util/Result.h"

class Database;

// The book of every payment across the desk (收付款记录): one row per amount that moved, in whole
// cents, into the till positive and out of it negative, with the method it moved by. A rent-out,
// a return, a hold and its release write their rows inside their own transaction, so the rows of
// a contract always add up to the money its writes moved.
//
// At a return the refund owed is one row (退款, negative) and the part of it kept back for
// violations another (违章押金留存, positive): the till gave out their sum. At the release the
// hold goes back (违章押金退还, negative) and the fines charged to the contract come in
// (违章罚款, positive).
namespace ledger {

// The methods a clerk chooses from, in the order the windows offer them.
const QStringList& paymentMethods();
bool isPaymentMethod(const QString& method);

inline const QString kNoMethodMessage = QStringLiteral("请选择支付方式!");

// Appends a row of contract `contractId` inside the open transaction of the write it belongs
// to, whose own trail row covers it; an amount of 0 moves nothing and writes nothing.
Result<> append(Database& db, const Actor& actor, qint64 contractId, const QDateTime& at,
                const QString& type, Money amount, const QString& method);

// What the ledger's rows of a contract add up to.
Result<Money> contractTotal(Database& db, qint64 contractId);

// The moment a write's rows carry: now, to the second.
QDateTime now();

}  // namespace ledger
