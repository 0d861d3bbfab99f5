#!/bin/sh
# The Windows release as a user meets it, under Wine: the portable zip holds the three files;
# the installer, run silently, puts them into the chosen folder with a Start-menu entry and an
# uninstall entry, and the installed zort-check.exe runs; the uninstaller takes all that away.
# usage: check-installer.sh <cmake> <wine> <installer.exe> <portable.zip>
set -eu
cmake=$1
wine=$2
installer=$3
zip=$4
manual="Руководство пользователя.doc"
product="Модуль проверки по ЗОРТ"
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

listing=$("$cmake" -E tar tf "$zip")
for file in zort.exe zort-check.exe "$manual"; do
    echo "$listing" | grep -qx "zort-[0-9.]*-win32/$file" || fail "the zip lacks $file: $listing"
done

folder='C:\zort-installer-check'
root=$("$wine" winepath -u "$folder" 2>/dev/null)
programs=$("$wine" winepath -u 'C:\ProgramData\Microsoft\Windows\Start Menu\Programs' 2>/dev/null)
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\zort'
rm -rf "$root"

# /D names the folder and must come last, unquoted. Wine returns when the installer ends.
"$wine" "$installer" /S "/D=$folder"
for file in zort.exe zort-check.exe "$manual" uninstall.exe; do
    [ -f "$root/$file" ] || fail "not installed: $file"
done
cmp -s "$root/$manual" "$(dirname "$zip")/zort-"*"-win32/$manual" || fail "the manual differs"
[ -f "$programs/$product/$product.lnk" ] || fail "no Start-menu entry in $programs/$product"
# reg prints in the console's code page: the entry is told by its ASCII values.
entry=$("$wine" reg query "$key" 2>/dev/null) || fail "no uninstall entry"
for value in DisplayName DisplayVersion UninstallString; do
    echo "$entry" | grep -q "$value" || fail "the uninstall entry lacks $value: $entry"
done
echo "$entry" | grep -qF 'C:\zort-installer-check\uninstall.exe' \
    || fail "the uninstall entry names another uninstaller: $entry"
"$wine" "$root/zort-check.exe" --version >/dev/null 2>&1 || fail "the installed zort-check.exe does not run"

# The uninstaller runs a copy of itself from the temporary folder and returns at once: wait
# (a minute at most) for the folder to go. The Wine server may serve the whole run, so it is
# not waited for.
"$wine" "$root/uninstall.exe" /S
tries=0
while [ -e "$root" ] && [ $tries -lt 120 ]; do
    sleep 0.5
    tries=$((tries + 1))
done
[ ! -e "$root" ] || fail "left behind: $(ls -A "$root")"
[ ! -e "$programs/$product" ] || fail "the Start-menu entry is left behind"
if "$wine" reg query "$key" >/dev/null 2>&1; then
    fail "the uninstall entry is left behind"
fi
echo "installed, ran and uninstalled: $installer"
