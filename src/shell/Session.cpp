#include "shell/Session.h"

#include "data/Database.h"

namespace {
QString& userName() {
    static QString name;
    return name;
}
}  // namespace

QString LoginUserName() {
    return userName();
}
void setLoginUserName(const QString& name) {
    userName() = name;
}

void ResetLogin() {
    userName().clear();
    resetCurrentDb();
}
