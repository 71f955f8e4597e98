#!/usr/bin/env bash
# Builds the Debian package of a built tree, unpacks it into a temporary root and checks what a
# desk would receive: the executable, the icon, a menu entry the desktop accepts, and the
# run-time packages it asks for.
#   check-package.sh BUILD_DIR
set -euo pipefail

build_dir="$(cd "$1" && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/carrental-package.XXXXXX")"
trap 'rm -rf "$work"' EXIT

fail() { echo "check-package: $*" >&2; exit 1; }

cpack --config "$build_dir/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack failed"; }
shopt -s nullglob
debs=("$work"/out/carrental_*.deb)
[ ${#debs[@]} -eq 1 ] || fail "expected one package, found ${#debs[@]}"
deb="${debs[0]}"

root="$work/root"
dpkg-deb -x "$deb" "$root"

exe="$root/usr/bin/carrental"
[ -x "$exe" ] || fail "no executable at /usr/bin/carrental"
file -b "$exe" | grep -q '^ELF' || fail "/usr/bin/carrental is not a program"

icon="$root/usr/share/icons/hicolor/scalable/apps/carrental.svg"
[ -f "$icon" ] || fail "no icon at /usr/share/icons/hicolor/scalable/apps/carrental.svg"
grep -q '<svg' "$icon" || fail "the icon is not an SVG drawing"

entry="$root/usr/share/applications/carrental.desktop"
[ -f "$entry" ] || fail "no desktop entry at /usr/share/applications/carrental.desktop"
desktop-file-validate "$entry" || fail "desktop-file-validate refuses the entry"
grep -qx 'Name=青桐汽车租赁管理系统' "$entry" || fail "the entry's name is not the product title"
grep -qx 'Categories=Office;Finance;' "$entry" || fail "the entry's categories are not Office;Finance;"
grep -qx 'Icon=carrental' "$entry" || fail "the entry does not name the icon"
grep -qx 'Exec=carrental' "$entry" || fail "the entry does not start the program"

depends="$(dpkg-deb -f "$deb" Depends)"
for p in libqt6widgets6 libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-odbc libxlsxwriter4 \
         libsodium23 fonts-noto-cjk qt6-translations-l10n libqt6svg6 libqt6printsupport6 \
         libqt6charts6 libqrencode4; do
    grep -qE "(^|, )$p( |,|$)" <<<"$depends" || fail "the package does not depend on $p ($depends)"
done
if grep -qE "(^|, )libqt6keychain1( |,|$)" <<<"$depends"; then
    grep -qE "(^|, )libsecret-1-0( |,|$)" <<<"$depends" \
        || fail "the package uses the keychain but does not depend on libsecret-1-0 ($depends)"
fi

# The schema scripts an administrator runs by hand where the program may not alter the database.
for script in sqlite.sql postgresql.sql mssql.sql upgrade-1-postgresql.sql unquoted-postgresql.sed; do
    [ -f "$root/usr/share/carrental/schema/$script" ] || fail "no schema script $script in the package"
done

# Nothing but the program's own files: no build paths, no test programs.
unexpected="$(cd "$root" && find . -type f | grep -vE '^\./usr/(bin/carrental|share/(applications|icons|carrental/schema)/.*)$' || true)"
[ -z "$unexpected" ] || fail "unexpected files in the package: $unexpected"

echo "check-package: $(basename "$deb") ($(du -k "$deb" | cut -f1) KiB) installs the program, its icon and its menu entry"
