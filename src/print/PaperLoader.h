#pragma once

#include <QString>

#include "audit/Actor.h"
#include "print/Papers.h"
#include "util/Result.h"

class Database;
struct ReportTable;
struct ReturnRecord;

// The shop's name, address and phone from the settings file; the name defaults to the product
// title.
ShopInfo shopInfo();

// The rental terms printed on every contract: the text file 合同条款.txt beside the settings
// file (UTF-8, or GB18030 as Notepad saves it on a Chinese Windows), or the built-in terms when
// there is none. A file that is not a plain file, cannot be read or holds more than a contract
// carries is refused, naming it, before anything is read or printed.
QString rentalTermsPath();
Result<QString> rentalTerms();
QString defaultRentalTerms();

inline const QString kNoSuchContractMessage = QStringLiteral("找不到合同 %1!");
inline const QString kNotReturnedMessage = QStringLiteral("合同 %1 尚未还车,无法打印结算单!");
inline const QString kHoldNotReleasedMessage =
    QStringLiteral("合同 %1 的违章押金尚未退还,无法打印退还单!");

// The contract numbered `contractNo` (the latest, should two share a number) as its paper, with
// its customer and car as their rows hold them now, signed by `clerk`. `explanation` is the price
// explanation as the editor shows it; when empty, the stored contract is priced again for it.
Result<ContractPaper> loadContractPaper(Database& db, const Actor& clerk, const QString& contractNo,
                                        const QString& explanation = QString());

// The settlement of contract `contractNo`: as stored once it is returned, or, for a contract
// still out, with the return the window is about to confirm (`pending`), signed by `clerk`.
Result<ReceiptPaper> loadReceiptPaper(Database& db, const Actor& clerk, const QString& contractNo,
                                      const ReturnRecord* pending = nullptr);

// The release of the violation deposit kept of contract `contractId`, as stored once released:
// the hold, the violations charged to the contract, what went back or is still owed and by which
// method, signed by `clerk`.
Result<HoldReleasePaper> loadHoldReleasePaper(Database& db, const Actor& clerk, qint64 contractId);

// A table as a report's paper: its title and period, its cells as shown, its notes under it, with
// the shop's name, printed at `printedAt`.
ReportPaper reportPaperOf(const ReportTable& table, const QDateTime& printedAt);
