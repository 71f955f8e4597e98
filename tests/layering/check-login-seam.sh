#!/usr/bin/env bash
# Who makes a write is handed to the write: the trail and the services never reach for the
# login. Only the shell (and its windows) know who is logged in.
#   check-login-seam.sh SOURCE_DIR
set -euo pipefail

src="$1/src"
fail=0

if hits=$(grep -rn '#include *"shell/' "$src/audit"); then
    echo "audit/ includes the shell:" >&2
    echo "$hits" >&2
    fail=1
fi
if hits=$(grep -rn 'LoginUserName\|LoginActor' "$src" --include='*.cpp' --include='*.h' |
          grep -v "^$src/shell/\|^$src/gui/"); then
    echo "the core reads the login instead of being handed the actor:" >&2
    echo "$hits" >&2
    fail=1
fi
if hits=$(grep -rn 'LoginUserName' "$src" --include='*.cpp' --include='*.h' |
          grep -v "^$src/shell/\|^$src/gui/shell/"); then
    echo "LoginUserName outside the shell:" >&2
    echo "$hits" >&2
    fail=1
fi
exit $fail
