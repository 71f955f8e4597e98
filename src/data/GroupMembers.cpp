#include "data/GroupMembers.h"

#include <grp.h>
#include <pwd.h>

#include <QByteArray>

GroupMembers membersOfGroup(gid_t gid) {
    GroupMembers members;
    struct group gr {};
    struct group* found = nullptr;
    QByteArray buffer(64 * 1024, '\0');
    if (getgrgid_r(gid, &gr, buffer.data(), size_t(buffer.size()), &found) != 0 || !found)
        return members;
    for (char** name = found->gr_mem; name && *name; ++name)
        members.listed << QString::fromLocal8Bit(*name);
    // Start-up only, on one thread: the account database is walked once.
    setpwent();
    while (const struct passwd* pw = getpwent())
        if (pw->pw_gid == gid) members.byPrimaryGroup << pw->pw_uid;
    endpwent();
    return members;
}

bool onlyMemberIsOwner(const GroupMembers& members, uid_t owner, const QString& ownerName) {
    if (members.byPrimaryGroup.isEmpty() && members.listed.isEmpty()) return false;
    for (uid_t uid : members.byPrimaryGroup)
        if (uid != owner) return false;
    for (const QString& name : members.listed)
        if (name != ownerName) return false;
    return true;
}
