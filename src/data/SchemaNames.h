#pragma once

#include <QHash>
#include <QString>

struct ConnectionSettings;

// The names a database really has for the program's tables, views and columns. A PostgreSQL
// schema created with unquoted names holds "id" and "vfind" where the program says "ID" and
// "vFind"; statements then have to name what the catalogue says, or they fail.
//
// The map is filled by the schema check and registered for the connection's target, so that the
// further connections a worker thread opens to the same database use it too.
class SchemaNames {
public:
    // The name to send for `name`: itself unless the database has it under another spelling.
    QString actual(const QString& name) const { return m_actual.value(name, name); }
    void map(const QString& name, const QString& actual);
    bool isEmpty() const { return m_actual.isEmpty(); }
    const QHash<QString, QString>& mapped() const { return m_actual; }

    // Whether the customer view's 客户信息 is the program's own "客户名称 身份证号" (see
    // customers::source); found by the schema check, with the names.
    bool customerTextIsOwn() const { return m_ownCustomerText; }
    void setCustomerTextIsOwn(bool own) { m_ownCustomerText = own; }

    // Process-wide, per database (backend, server, database name).
    static void registerFor(const ConnectionSettings& target, const SchemaNames& names);
    static SchemaNames registeredFor(const ConnectionSettings& target);

private:
    QHash<QString, QString> m_actual;
    bool m_ownCustomerText = true;
};
