#pragma once

#include <QString>
#include <optional>

#include "master/MasterTable.h"

class Database;

// What a car's open contracts allow of its row. Contracts name their car by the plate, so a car
// out under one keeps its plate, and it stays "使用中" until it comes back.
namespace carcontracts {

inline const QString kPlateHeldMessage =
    QStringLiteral("该车辆还有未归还的租赁合同,不能修改车牌号码!");
inline const QString kStatusHeldMessage =
    QStringLiteral("该车辆还有未归还的租赁合同,汽车状态只能是使用中!");
inline const QString kDuplicatePlateMessage = QStringLiteral("车牌号不能重复!,请重新录入");

// The refusal of car `plate` taking `newStatus` while a contract of it is still "出租".
Result<std::optional<MasterTable::Refusal>> statusRefusal(Database& db, const QString& plate,
                                                          const QString& newStatus);

// The car editor's rules for a save that gives the car `newPlate` and/or `newStatus` (nothing:
// left as stored), checked against the row as it is inside the save's transaction: an open
// contract holds the plate and the status, and another car's plate is refused. A refused plate
// names its input; a duplicate names none (the clerk retypes the plate there anyway).
MasterTable::RowCheck saveCheck(Database& db, std::optional<QString> newPlate,
                                std::optional<QString> newStatus);

}  // namespace carcontracts
