#include "master/CarContracts.h"

#include "data/Database.h"
#include "data/Recordset.h"
#include "data/Schema.h"
#include "rental/RentalService.h"

namespace carcontracts {

namespace {

const QString kPlateColumn = QStringLiteral("车牌号码");
const QString kStatusColumn = QStringLiteral("汽车状态");

}  // namespace

Result<std::optional<MasterTable::Refusal>> statusRefusal(Database& db, const QString& plate,
                                                          const QString& newStatus) {
    if (newStatus == schema::kCarInUse) return std::optional<MasterTable::Refusal>();
    const Result<bool> open = RentalService(db).hasOpenContract(plate);
    if (!open) return open.failure();
    if (!*open) return std::optional<MasterTable::Refusal>();
    return std::optional<MasterTable::Refusal>({kStatusColumn, kStatusHeldMessage});
}

MasterTable::RowCheck saveCheck(Database& db, std::optional<QString> newPlate,
                                std::optional<QString> newStatus) {
    return [&db, newPlate,
            newStatus](const Recordset& row) -> Result<std::optional<MasterTable::Refusal>> {
        const QString plate = row.text(0, kPlateColumn);
        if (newPlate && *newPlate != plate) {
            const Result<bool> open = RentalService(db).hasOpenContract(plate);
            if (!open) return open.failure();
            if (*open)
                return std::optional<MasterTable::Refusal>({kPlateColumn, kPlateHeldMessage});
            const Result<bool> taken =
                MasterTable(db, schema::kCars).contains(kPlateColumn, *newPlate);
            if (!taken) return taken.failure();
            if (*taken)
                return std::optional<MasterTable::Refusal>({QString(), kDuplicatePlateMessage});
        }
        if (newStatus) return statusRefusal(db, plate, *newStatus);
        return std::optional<MasterTable::Refusal>();
    };
}

}  // namespace carcontracts
