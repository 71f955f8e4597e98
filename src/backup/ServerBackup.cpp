#include "backup/ServerBackup.h"

namespace {

QString shellQuoted(const QString& value) {
    return QLatin1Char('"') + QString(value).replace(QLatin1String("\""), QLatin1String("\\\"")) +
           QLatin1Char('"');
}

QString sqlServerName(const QString& name) {
    return QLatin1Char('[') + QString(name).replace(QLatin1String("]"), QLatin1String("]]")) +
           QLatin1Char(']');
}

bool isPostgres(const ConnectionSettings& s) {
    return s.backend == ConnectionSettings::Backend::Postgres ||
           s.odbcDriver.contains(QLatin1String("PostgreSQL"), Qt::CaseInsensitive);
}

}  // namespace

ServerBackupCommands serverBackupCommands(const ConnectionSettings& s) {
    if (isPostgres(s)) {
        QString target = QStringLiteral("-h %1").arg(shellQuoted(s.host()));
        if (s.port()) target += QStringLiteral(" -p %1").arg(s.port());
        if (!s.user.isEmpty()) target += QStringLiteral(" -U %1").arg(shellQuoted(s.user));
        const QString file = shellQuoted(s.database + QStringLiteral(".dump"));
        return {
            QStringLiteral("pg_dump %1 -F c -f %2 %3").arg(target, file, shellQuoted(s.database)),
            QStringLiteral("pg_restore %1 --clean -d %3 %2")
                .arg(target, file, shellQuoted(s.database))};
    }
    const QString file =
        QStringLiteral("N'D:\\备份\\%1.bak'")
            .arg(QString(s.database).replace(QLatin1String("'"), QLatin1String("''")));
    return {QStringLiteral("BACKUP DATABASE %1 TO DISK = %2 WITH INIT")
                .arg(sqlServerName(s.database), file),
            QStringLiteral("RESTORE DATABASE %1 FROM DISK = %2 WITH REPLACE")
                .arg(sqlServerName(s.database), file)};
}

QString serverBackupNote(const ConnectionSettings& s) {
    const ServerBackupCommands c = serverBackupCommands(s);
    return QStringLiteral(
               "数据保存在数据库服务器 %1 "
               "上,请用服务器自己的备份功能备份和恢复,本程序不做备份。\n\n"
               "备份:\n%2\n\n恢复:\n%3")
        .arg(s.server, c.backup, c.restore);
}
