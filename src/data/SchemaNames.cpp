#include "data/SchemaNames.h"

#include <QMutex>

#include "data/ConnectionSettings.h"

namespace {

QString targetKey(const ConnectionSettings& s) {
    return QString::number(int(s.backend)) + QLatin1Char('\n') + s.server + QLatin1Char('\n') +
           s.database;
}

QMutex& registryMutex() {
    static QMutex mutex;
    return mutex;
}

QHash<QString, SchemaNames>& registry() {
    static QHash<QString, SchemaNames> names;
    return names;
}

}  // namespace

void SchemaNames::map(const QString& name, const QString& actual) {
    if (name == actual)
        m_actual.remove(name);
    else
        m_actual.insert(name, actual);
}

void SchemaNames::registerFor(const ConnectionSettings& target, const SchemaNames& names) {
    QMutexLocker lock(&registryMutex());
    registry().insert(targetKey(target), names);
}

SchemaNames SchemaNames::registeredFor(const ConnectionSettings& target) {
    QMutexLocker lock(&registryMutex());
    return registry().value(targetKey(target));
}
