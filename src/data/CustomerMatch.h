#pragma once

#include <QString>

class Database;

// How a statement reaches the customer a row names by the display text it keeps (contracts,
// bookings and violations keep the text the shop's view viw客户信息 gives as 客户信息).
//
// Where the view's text is the program's own "客户名称 身份证号", the customers' row is matched
// on that expression, which the index ix_客户信息_显示 serves; joining the view instead would make
// SQLite build the whole view per statement. A shop's view that words the text its own way is
// followed: its row is joined, and the customer reached by the view's ID.
namespace customers {

// What to join or select from for the customers' row `alias`: "{客户信息} c", or that row
// together with its row of the view.
QString source(const Database& db, const QString& alias = QStringLiteral("c"));
// The customer's display text over source(db, alias).
QString text(const Database& db, const QString& alias = QStringLiteral("c"));
// The condition that source(db, alias) is the customer `kept` (as "r.{客户ID}") names.
QString match(const Database& db, const QString& kept, const QString& alias = QStringLiteral("c"));

// The program's own display text of the customers' row `alias` in `dialect`.
QString ownText(const QString& dialect, const QString& alias);

}  // namespace customers
