#pragma once

#include <QByteArray>
#include <QString>

#include "util/Result.h"

// Files that hold shop data are their owner's alone from the first byte: created 0600 in one
// exclusive create that never follows a link, filled under a scratch name beside their target
// and given the target's name only once complete. A failure's text is the system's reason, for
// the caller to put in its own sentence.
namespace privatefile {

// Creates the file `path`, mode 0600, in one exclusive create that follows no link, open for
// writing: a file or link already there is an error and stays as it is. The caller closes it.
Result<int> createNew(const QString& path);
// Creates the empty file `path` as createNew does.
Result<> create(const QString& path);

// Writes all of `bytes` to `fd`, going on after interruptions; false with errno set.
bool writeAll(int fd, const char* bytes, qsizetype size);

// A new empty file `.<prefix>-XXXXXX.part` in the folder of `target`; its name.
Result<QString> reserveBeside(const QString& target, const QString& prefix);

enum class Existing {
    Keep,     // nothing, a link included, may be at the target's name by then
    Replace,  // whatever is there is replaced: a link itself, never what it points at
};

// Moves the finished `scratch` to `target`; no fallback that copies through a name.
Result<> moveInto(const QString& scratch, const QString& target, Existing existing);

// `bytes` as the file `target`, replacing whatever is there; nothing is left behind on failure.
Result<> writeReplacing(const QString& target, const QByteArray& bytes, const QString& prefix);

}  // namespace privatefile
