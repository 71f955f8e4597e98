#include "shell/Session.h"

#include "data/Database.h"

namespace {
Actor& login() {
    static Actor actor;
    return actor;
}
}  // namespace

const Actor& LoginActor() {
    return login();
}
void setLoginActor(const Actor& actor) {
    login() = actor;
}

void ResetLogin() {
    login() = Actor();
    resetCurrentDb();
}
