#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

#include "backup/SqliteCopy.h"
#include "util/Result.h"

// The one file the program reads that someone else chose: a backup to restore.
namespace chosenfile {

// Copies `source`, the backup the clerk picked, into the new private file `target`. Only a
// regular file is read: `source` is opened without waiting (a named pipe or a device would block
// in the open) and without following a link, and is checked on the opened descriptor. Before
// anything is copied, `refuse` sees the file's first bytes and its size and may give the reason
// it is not read at all. The progress hears MiB read and the file's size in MiB; false stops the
// copy. Nothing is left at `target` after a failure.
using Refusal = std::function<QString(const QByteArray& head, qint64 size)>;
Result<> copyChosen(const QString& source, const QString& target,
                    const sqlitecopy::Progress& progress = {}, const Refusal& refuse = {});

}  // namespace chosenfile
