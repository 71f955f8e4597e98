#pragma once

#include <QString>

#include "util/Result.h"

// A private folder restore-XXXXXX in the backups folder, where a backup is checked on a copy of
// its own. It is locked while in use and removed with its contents when done. One that a restore
// killed in the middle left behind is removed by removeStale(); one another desk is using (its
// lock is held) stays.
class ScratchFolder {
    Q_DISABLE_COPY(ScratchFolder)

public:
    // Creates the folder (0700) in `parent`; valid() tells whether that worked.
    explicit ScratchFolder(const QString& parent);
    ~ScratchFolder();

    bool valid() const { return m_fd >= 0; }
    // Why the folder could not be made.
    const QString& error() const { return m_error; }
    QString filePath(const QString& name) const;

    // Removes the scratch folders in `parent` that no one uses: only those with our name
    // pattern, owned by this user, not links, holding regular files of this user alone.
    static void removeStale(const QString& parent);

private:
    QString m_parent;
    QString m_name;
    QString m_error;
    int m_fd = -1;  // the folder, locked
};
