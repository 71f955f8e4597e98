#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

#include "backup/SqliteCopy.h"
#include "util/Result.h"

// Files with the shop's data, made for their owner alone from the first byte, and the one file
// the program reads that someone else chose.
namespace privatefile {

// Creates the empty file `path`, mode 0600, in one exclusive create that follows no link: a file
// or link already there is an error and stays as it is.
Result<> create(const QString& path);

// Copies `source`, the backup the clerk picked, into the new private file `target`. Only a
// regular file is read: `source` is opened without waiting (a named pipe or a device would block
// in the open) and without following a link, and is checked on the opened descriptor. Before
// anything is copied, `refuse` sees the file's first bytes and its size and may give the reason
// it is not read at all. The progress hears MiB read and the file's size in MiB; false stops the
// copy. Nothing is left at `target` after a failure.
using Refusal = std::function<QString(const QByteArray& head, qint64 size)>;
Result<> copyChosen(const QString& source, const QString& target,
                    const sqlitecopy::Progress& progress = {}, const Refusal& refuse = {});

}  // namespace privatefile
