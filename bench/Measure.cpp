#include "Measure.h"

#include <QFile>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <ctime>

#include "data/Database.h"

namespace bench {

double nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

double median(std::vector<double> values) {
    values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return v < 0; }),
                 values.end());
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void printLine(const QString& name, double ours, double anchor) {
    auto figure = [](double v) {
        return v < 0 ? QStringLiteral("n/a") : QString::number(v, 'f', v < 10 ? 2 : 1);
    };
    const QString ratio =
        ours < 0 || anchor <= 0 ? QStringLiteral("n/a") : QString::number(ours / anchor, 'f', 2);
    std::printf("%s %s %s %s\n", qPrintable(name), qPrintable(figure(ours)),
                qPrintable(figure(anchor)), qPrintable(ratio));
    std::fflush(stdout);
}

void sideBySide(const QString& name, int runs, const std::function<double()>& ours,
                const std::function<double()>& anchor) {
    std::vector<double> a, b;
    for (int i = 0; i < runs; ++i) {
        a.push_back(ours());
        b.push_back(anchor());
    }
    printLine(name, median(a), median(b));
}

ShellStatement forShell(const Database& db, const QString& sql, const QVariantList& values) {
    ShellStatement s{db.expand(sql), {}};
    for (const QVariant& v : values) s.values << db.bindable(v);
    return s;
}

namespace {

// The shell's script: the statement with its "?" bound through .parameter. The shell takes a
// parameter's value as an SQL literal, so text values are quoted here.
QByteArray sqliteScript(const QString& statement, const QVariantList& values) {
    QByteArray script = ".parameter clear\n";
    for (int i = 0; i < values.size(); ++i) {
        QString literal = values[i].toString();
        if (values[i].metaType().id() == QMetaType::QString)
            literal = QLatin1Char('\'') + literal.replace(QLatin1Char('\''), QStringLiteral("''")) +
                      QLatin1Char('\'');
        script += QStringLiteral(".parameter set ?%1 %2\n").arg(i + 1).arg(literal).toUtf8();
    }
    script += statement.toUtf8() + ";\n";
    return script;
}

}  // namespace

double sqliteShellMs(const QString& shell, const QString& dbPath, const QString& statement,
                     const QVariantList& values) {
    return sqliteShellMs(shell, dbPath, {{statement, values}});
}

double sqliteShellMs(const QString& shell, const QString& dbPath,
                     const QList<ShellStatement>& statements) {
    if (shell.isEmpty()) return -1;
    QByteArray script;
    for (const ShellStatement& s : statements) script += sqliteScript(s.sql, s.values);
    QProcess shellProcess;
    shellProcess.setStandardOutputFile(QProcess::nullDevice());
    const double start = nowMs();
    shellProcess.start(shell, {QStringLiteral("-batch"), dbPath});
    if (!shellProcess.waitForStarted()) return -1;
    shellProcess.write(script);
    shellProcess.closeWriteChannel();
    if (!shellProcess.waitForFinished(-1) || shellProcess.exitCode() != 0) {
        std::fprintf(stderr, "sqlite3: %s\n", shellProcess.readAllStandardError().constData());
        return -1;
    }
    return nowMs() - start;
}

int sqliteShellRows(const QString& shell, const QString& dbPath, const QString& statement,
                    const QVariantList& values) {
    if (shell.isEmpty()) return -1;
    // One line a row (no text here holds a line break); counted by wc, not in this process.
    QProcess shellProcess, count;
    shellProcess.setStandardOutputProcess(&count);
    count.start(QStringLiteral("wc"), {QStringLiteral("-l")});
    shellProcess.start(shell, {QStringLiteral("-batch"), dbPath});
    if (!shellProcess.waitForStarted()) return -1;
    shellProcess.write(sqliteScript(statement, values));
    shellProcess.closeWriteChannel();
    if (!shellProcess.waitForFinished(-1) || shellProcess.exitCode() != 0 ||
        !count.waitForFinished(-1)) {
        std::fprintf(stderr, "sqlite3: %s\n", shellProcess.readAllStandardError().constData());
        return -1;
    }
    bool ok = false;
    const int rows = count.readAllStandardOutput().trimmed().toInt(&ok);
    return ok ? rows : -1;
}

namespace {

long statusKb(const char* key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    const QByteArray prefix(key);
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

}  // namespace

long residentKb() {
    return statusKb("VmRSS:");
}
long peakResidentKb() {
    return statusKb("VmHWM:");
}

void warmFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return;
    while (!file.read(1 << 20).isEmpty()) {
    }
}

}  // namespace bench
