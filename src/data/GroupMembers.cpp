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
    members.name = QString::fromLocal8Bit(found->gr_name);
    for (char** name = found->gr_mem; name && *name; ++name)
        members.listed << QString::fromLocal8Bit(*name);
    return members;
}

AccountEntry accountOf(uid_t uid) {
    AccountEntry account;
    struct passwd pw {};
    struct passwd* found = nullptr;
    QByteArray buffer(16 * 1024, '\0');
    if (getpwuid_r(uid, &pw, buffer.data(), size_t(buffer.size()), &found) != 0 || !found)
        return account;
    account.name = QString::fromLocal8Bit(found->pw_name);
    account.primaryGroup = found->pw_gid;
    return account;
}

bool isOwnersPrivateGroup(const GroupMembers& group, gid_t gid, const AccountEntry& owner) {
    if (owner.name.isEmpty() || owner.primaryGroup != gid || group.name != owner.name) return false;
    for (const QString& name : group.listed)
        if (name != owner.name) return false;
    return true;
}
