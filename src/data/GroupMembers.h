#pragma once

#include <sys/types.h>

#include <QString>
#include <QStringList>

// What the account database says of one group, asked by its ID alone.
struct GroupMembers {
    QString name;        // empty when the group is unknown
    QStringList listed;  // the accounts it names as members
};

// What the account database says of one account, asked by its ID alone.
struct AccountEntry {
    QString name;  // empty when the account is unknown
    gid_t primaryGroup = gid_t(-1);
};

GroupMembers membersOfGroup(gid_t gid);
AccountEntry accountOf(uid_t uid);

// Whether group `gid` of a group-writable file gives nobody but its owner the right to write it,
// as Debian's OpenSSH judges one: it is the owner's primary group, named after the owner, and
// lists nobody else. Accounts that have it as their own primary group are not looked for: that
// means walking every account, slow against a network directory, which may not list them all.
bool isOwnersPrivateGroup(const GroupMembers& group, gid_t gid, const AccountEntry& owner);
