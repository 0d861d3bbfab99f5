#!/usr/bin/env bash
# Builds the Debian package from a build folder, unpacks it into a scratch root with dpkg -x,
# checks what it holds and what it depends on, and runs zort-check from there.
#   check-package.sh BUILD_DIR WORK_DIR VERSION
set -euo pipefail
build=$1 work=$2 version=$3

for tool in cpack dpkg-deb dpkg-shlibdeps file; do
    if ! command -v "$tool" >/dev/null; then
        echo "$tool not installed: not checked"
        exit 0
    fi
done

fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$work/zort_${version}_amd64.deb
[ -f "$deb" ] || fail "no $deb; made: $(ls "$work")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = zort ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = amd64 ] || fail "Architecture: $(field Architecture)"
depends=$(field Depends)
echo "Depends: $depends"
# Computed from the executables: Debian's Qt and SQLite, not a copy of our own.
for package in libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6 libsqlite3-0 libc6; do
    grep -Eq "(^|, )$package( |,|$)" <<<"$depends" || fail "Depends lacks $package"
done

root=$work/root
dpkg -x "$deb" "$root"
manual="Руководство пользователя.doc"
for path in usr/bin/zort usr/bin/zort-check usr/lib/zort/zort "usr/lib/zort/$manual" \
    usr/share/applications/org.zort.Zort.desktop \
    usr/share/icons/hicolor/scalable/apps/org.zort.Zort.svg \
    usr/share/metainfo/org.zort.Zort.metainfo.xml; do
    [ -e "$root/$path" ] || fail "missing /$path; the package holds: $(dpkg-deb -c "$deb")"
done
# The command is a link to the window's own folder, where the manual lies beside it.
[ -L "$root/usr/bin/zort" ] || fail "/usr/bin/zort is not a link"
[ "$(readlink -f "$root/usr/bin/zort")" = "$(readlink -f "$root/usr/lib/zort/zort")" ] ||
    fail "/usr/bin/zort points to $(readlink "$root/usr/bin/zort")"
[ -x "$root/usr/lib/zort/zort" ] && [ -x "$root/usr/bin/zort-check" ] || fail "not executable"
grep -q '^Exec=zort$' "$root/usr/share/applications/org.zort.Zort.desktop" ||
    fail "the desktop entry does not start zort"
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/org.zort.Zort.metainfo.xml" ||
    fail "the metadata names another release"

# Nothing points back into the build: Qt and SQLite come from the system.
for exe in "$root/usr/lib/zort/zort" "$root/usr/bin/zort-check"; do
    if readelf -d "$exe" | grep -Eq 'R(UN)?PATH'; then
        fail "$exe carries a library path: $(readelf -d "$exe" | grep -E 'R(UN)?PATH')"
    fi
    if ldd "$exe" | grep -q 'not found'; then
        fail "$exe misses libraries: $(ldd "$exe" | grep 'not found')"
    fi
done

help=$(env -u LD_LIBRARY_PATH "$root/usr/bin/zort-check" --help) || fail "zort-check --help failed"
grep -q 'zort-check' <<<"$help" || fail "zort-check --help printed: $help"

# The window starts from there too (and is still up when stopped after two seconds).
status=0
env -u LD_LIBRARY_PATH QT_QPA_PLATFORM=offscreen timeout 2 "$root/usr/bin/zort" \
    >"$work/zort.log" 2>&1 || status=$?
[ "$status" -eq 124 ] || { cat "$work/zort.log"; fail "zort ended with status $status"; }

if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$root/usr/share/metainfo/org.zort.Zort.metainfo.xml" ||
        fail "the AppStream metadata is not valid"
else
    echo "appstreamcli not installed: metadata not validated"
fi
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$root/usr/share/applications/org.zort.Zort.desktop" ||
        fail "the desktop entry is not valid"
fi

echo "OK: $(basename "$deb"), $(du -k "$deb" | cut -f1) KiB"
