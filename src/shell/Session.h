#pragma once

#include "audit/Actor.h"

// Who is logged in at this desk, as the windows hand it to every write. The password of the
// login is not kept: nothing needs it afterwards.
const Actor& LoginActor();
void setLoginActor(const Actor& actor);

// Forgets the login and drops the database connection; the next access connects anew.
void ResetLogin();
