#include <QCoreApplication>

#include "data/Database.h"

namespace {

std::unique_ptr<Database>& currentSlot() {
    static std::unique_ptr<Database> db;
    // Qt SQL's own registry is gone by the time static objects die; close before it.
    static const bool cleanupRegistered = [] {
        qAddPostRoutine([] { currentSlot().reset(); });
        return true;
    }();
    Q_UNUSED(cleanupRegistered);
    return db;
}

DatabaseOpener& openerSlot() {
    static DatabaseOpener opener;
    return opener;
}

}  // namespace

Database& CurrentDb() {
    auto& slot = currentSlot();
    if (!slot) {
        if (openerSlot()) slot = openerSlot()();
        if (!slot) slot = std::make_unique<Database>(ConnectionSettings{});
    }
    return *slot;
}

bool hasCurrentDb() {
    return currentSlot() != nullptr;
}

void resetCurrentDb() {
    currentSlot().reset();
}

void setCurrentDb(std::unique_ptr<Database> db) {
    currentSlot() = std::move(db);
}

void setDatabaseOpener(DatabaseOpener opener) {
    openerSlot() = std::move(opener);
}

FirstValue GetFirstValue(const QString& statement, const QVariantList& values) {
    return CurrentDb().GetFirstValue(statement, values);
}
