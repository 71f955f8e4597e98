#pragma once

#include <QString>
#include <optional>

// The two kinds of administrator: the shop's manager and its desk clerks.
enum class Role { Manager, Clerk };

// How a role is stored in 管理员信息.角色 and shown beside the name.
inline const QString kManagerRoleText = QStringLiteral("店长");
inline const QString kClerkRoleText = QStringLiteral("店员");

inline QString roleText(Role role) {
    return role == Role::Manager ? kManagerRoleText : kClerkRoleText;
}
// Nothing for a text that is neither role.
inline std::optional<Role> roleFromText(const QString& text) {
    if (text == kManagerRoleText) return Role::Manager;
    if (text == kClerkRoleText) return Role::Clerk;
    return std::nullopt;
}

// Who makes a write: the administrator logged in at this desk, handed to every write by its
// caller so that the write can check the right and name the person in its trail row.
struct Actor {
    QString name;
    Role role = Role::Clerk;

    bool isManager() const { return role == Role::Manager; }
};
