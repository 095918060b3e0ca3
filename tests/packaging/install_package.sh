#!/usr/bin/env bash
# Builds the Debian package of a build folder, installs it into a fresh root folder with dpkg and
# runs the installed programs there: every installed path is checked, the desktop finds the menu
# entry for a .dsp file, the installed program leaves the menu entry to the installed files.
# Usage: install_package.sh BUILD_DIR. Needs root (dpkg --root); exit 77 (skipped) otherwise.
set -euo pipefail
build=$(cd "$1" && pwd)

if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: installing the package into a root folder needs root (dpkg --root)"
    exit 77
fi
for tool in cpack dpkg dpkg-deb dpkg-shlibdeps update-mime-database update-desktop-database xdg-mime gio; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool is not installed (tools/setup.sh installs it)"
        exit 77
    fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAILED: $*" >&2
    exit 1
}

# The package, compressed quickly: the test checks its contents, not its size.
if ! cpack --config "$build/CPackConfig.cmake" -B "$work/out" -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip \
    >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    fail "cpack could not build the package"
fi
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single package: ${debs[*]}"
deb=${debs[0]}
version=$(dpkg-deb -f "$deb" Version)
dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || fail "Depends names no Qt library: $(dpkg-deb -f "$deb" Depends)"

if command -v lintian >/dev/null; then
    lintian_rc=0
    lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 || lintian_rc=$?
    grep -v '^running with root privileges' "$work/lintian.log" || true
    [ "$lintian_rc" -eq 0 ] || fail "lintian reports errors"
fi

# A fresh root: an empty package database, nothing else. The host's libraries serve the programs,
# so the dependencies are not installed into it.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
dpkg --root="$root" --force-depends --log=/dev/null --install "$deb" >"$work/dpkg.log" 2>&1 \
    || { cat "$work/dpkg.log"; fail "dpkg could not install the package"; }
dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status}\n' dossier | grep -q 'install ok installed' \
    || fail "dpkg does not list the package as installed"

# Every installed path: exactly these files, the programs executable, the rest readable files.
expected=$work/expected
{
    echo usr/bin/dossier
    echo usr/bin/dossier-cli
    echo usr/share/applications/vireon-dossier.desktop
    echo usr/share/mime/packages/vireon-dossier.xml
    echo usr/share/kio/servicemenus/vireon-dossier-folder.desktop
    for size in 16 24 32 48 64 128 256; do echo "usr/share/icons/hicolor/${size}x${size}/apps/vireon-dossier.png"; done
    echo usr/share/icons/hicolor/scalable/apps/vireon-dossier.svg
    echo usr/share/metainfo/com.vireon.dossier.metainfo.xml
    echo usr/share/man/man1/dossier.1.gz
    echo usr/share/man/man1/dossier-cli.1.gz
    echo usr/share/bash-completion/completions/dossier-cli
    echo usr/share/doc/dossier/copyright
    echo usr/share/doc/dossier/changelog.gz
    (cd "$build/share/dossier/help" && find . -type f | sed 's|^\./|usr/share/dossier/help/|')
    (cd "$build/share/dossier/translations" && find . -name '*.qm' | sed 's|^\./|usr/share/dossier/translations/|')
} | LC_ALL=C sort >"$expected"
(cd "$root" && find . -path ./var/lib/dpkg -prune -o \( -type f -o -type l \) -print | sed 's|^\./||' | LC_ALL=C sort) \
    >"$work/installed"
diff -u "$expected" "$work/installed" || fail "the installed files differ from the expected ones (- expected, + installed)"
while read -r path; do
    mode=$(stat -c '%a %U %G' "$root/$path")
    case $path in
    usr/bin/*) want="755 root root" ;;
    *) want="644 root root" ;;
    esac
    [ "$mode" = "$want" ] || fail "$path has mode and owner $mode, not $want"
    [ -s "$root/$path" ] || fail "$path is empty"
done <"$expected"
while read -r dir; do
    [ "$(stat -c '%a' "$dir")" = 755 ] || fail "${dir#"$root"/} has mode $(stat -c '%a' "$dir")"
done < <(find "$root/usr" -type d)
dpkg --root="$root" -L dossier | grep -qx /usr/bin/dossier-cli || fail "dpkg -L does not list /usr/bin/dossier-cli"
# The software centre's view of the installed tree: the entry, its desktop entry and icon together.
if command -v appstreamcli >/dev/null; then
    appstreamcli validate-tree --no-net "$root" >"$work/appstream.log" 2>&1 \
        || { cat "$work/appstream.log"; fail "appstreamcli does not accept the installed tree"; }
fi

# The installed programs, in private user folders.
home=$work/home
export XDG_RUNTIME_DIR=$home/run XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data
export XDG_STATE_HOME=$home/state XDG_CACHE_HOME=$home/cache
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset VIREON_HOME
cli=$root/usr/bin/dossier-cli
[ "$("$cli" --version)" = "dossier-cli $version" ] || fail "dossier-cli --version says '$("$cli" --version)', not 'dossier-cli $version'"
"$cli" demo >"$work/demo.out" || fail "dossier-cli demo ended with $?"
grep -qx $'projects made\t5' "$work/demo.out" || fail "demo made other projects: $(cat "$work/demo.out")"
"$cli" groups | grep -q "$XDG_DATA_HOME/vireon/suite/Demo/Mosty" || fail "the demo groups are not listed"
"$cli" --complete 1 dossier-cli gr | grep -qx groups || fail "dossier-cli --complete offers no 'groups'"

# The installed translation: an English locale gets the suite's messages in English, others Russian.
err=$(LANG=en_US.UTF-8 LC_ALL= LC_MESSAGES= LANGUAGE= "$cli" copy Мосты NO-SUCH Мосты P9 2>&1 >/dev/null) || true
[ "$err" = "dossier-cli: The project NO-SUCH was not found in the group Мосты." ] || fail "in English: '$err'"
err=$(LANG=de_DE.UTF-8 LC_ALL= LC_MESSAGES= LANGUAGE= "$cli" copy Мосты NO-SUCH Мосты P9 2>&1 >/dev/null) || true
[ "$err" = "dossier-cli: Проект NO-SUCH в группе Мосты не найден." ] || fail "in Russian: '$err'"

# The desktop reads the installed files (as the package's triggers leave them on a real system):
# a .dsp file is an archive of ours, and the installed menu entry opens it.
export XDG_DATA_DIRS=$root/usr/share
update-mime-database "$root/usr/share/mime" >/dev/null 2>&1
update-desktop-database "$root/usr/share/applications"
"$cli" pack Мосты P2024-001 "$work/bridge.dsp" || fail "the installed dossier-cli packs no archive"
type=$(gio info -a standard::content-type "$work/bridge.dsp" | sed -n 's/^ *standard::content-type: //p')
[ "$type" = application/x-qv-dossier-backup-cab ] || fail "the desktop takes bridge.dsp for '$type'"
[ "$(xdg-mime query default application/x-qv-dossier-backup-cab)" = vireon-dossier.desktop ] \
    || fail "xdg-mime opens archives with '$(xdg-mime query default application/x-qv-dossier-backup-cab)'"

# The installed desktop program starts and leaves the menu entry to the installed files.
QT_QPA_PLATFORM=offscreen DOSSIER_EXIT_AFTER_SHOW=1 "$root/usr/bin/dossier" || fail "the installed dossier ended with $?"
[ ! -e "$XDG_DATA_HOME/applications/vireon-dossier.desktop" ] \
    || fail "the installed program wrote a menu entry of its own beside the installed one"
echo "installed and ran dossier $version in a fresh root folder"
