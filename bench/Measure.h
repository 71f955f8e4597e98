#pragma once

#include <QString>
#include <QVariantList>
#include <functional>
#include <vector>

class Database;

// Timing, medians and the one line each measurement prints.
namespace bench {

double nowMs();  // monotonic clock, the same one the start-up probe reports in

double median(std::vector<double> values);

// "name ours anchor ratio"; a negative figure means it could not be measured and prints "n/a".
void printLine(const QString& name, double ours, double anchor);

// Runs `ours` and `anchor` one after the other, `runs` times, and prints the medians.
// Each returns its time in ms, or a negative value when it could not run.
void sideBySide(const QString& name, int runs, const std::function<double()>& ours,
                const std::function<double()>& anchor);

// One statement for a shell: identifiers already quoted, each "?" taking the next of `values`
// (as the driver would bind them: dates already text).
struct ShellStatement {
    QString sql;
    QVariantList values;
};

// `sql` (identifiers in braces) and its values as `db`'s driver sends them, for its shell.
ShellStatement forShell(const Database& db, const QString& sql, const QVariantList& values);

// The sqlite3 shell running `statement` with its "?" bound to `values` through the shell's
// .parameter command, output to /dev/null. Time in ms, or -1.
double sqliteShellMs(const QString& shell, const QString& dbPath, const QString& statement,
                     const QVariantList& values);
// The same for several statements, each with its own values, in one shell process.
double sqliteShellMs(const QString& shell, const QString& dbPath,
                     const QList<ShellStatement>& statements);

// The rows the same shell command prints, outside any timing; -1 when it could not run.
int sqliteShellRows(const QString& shell, const QString& dbPath, const QString& statement,
                    const QVariantList& values);

// Kilobytes from /proc/self/status: the resident set now and its peak so far.
long residentKb();
long peakResidentKb();

// Reads a file once so that the first measurement does not pay for the disk.
void warmFile(const QString& path);

}  // namespace bench
