#pragma once

#include <sys/types.h>

#include <QList>
#include <QString>
#include <QStringList>

// Who belongs to a group: the accounts whose primary group it is, and the names it lists.
struct GroupMembers {
    QList<uid_t> byPrimaryGroup;
    QStringList listed;
};

// The system's account database's answer for `gid`; empty when the group is unknown.
GroupMembers membersOfGroup(gid_t gid);

// Whether a file's group gives nobody but its owner the right to write it, as Debian's OpenSSH
// judges a group-writable file: the group has a member, and every member is the owner (a user's
// own private group). A group without members is not the owner's: setgid programs use those.
bool onlyMemberIsOwner(const GroupMembers& members, uid_t owner, const QString& ownerName);
