#!/usr/bin/env bash
# The example forms checked by the Linux zort-check and by the Windows one under Wine, the
# Windows run from a folder with a Cyrillic name: "Errors.txt" must be the same, block by
# block, byte for byte (Windows-1251, CR LF), but for the folder's spelling in the file lines
# and the run's dates and times. Also the exit status must agree.
#   bash tests/windows/compare_reports.sh LINUX_ZORT_CHECK WINDOWS_ZORT_CHECK_EXE FOLDER
set -euo pipefail
linux=$1
windows=$2
forms=$3
if [ -z "${WINEPREFIX:-}" ]; then
    echo "WINEPREFIX is not set: run through dev.sh windows" >&2
    exit 2
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cyrillic="$work/Формы за 2024 год"
mkdir -p "$cyrillic"
find "$forms" -maxdepth 1 -type f \( -iname '*.xls' -o -iname '*.xlt' \) -exec cp {} "$cyrillic/" \;

set +e
"$linux" --report "$work/linux.txt" "$cyrillic" >/dev/null 2>"$work/linux.err"
linux_status=$?
wine "$windows" --report "$(winepath -w "$work")\\Отчёт.txt" "$(winepath -w "$cyrillic")" \
    >/dev/null 2>"$work/windows.err"
windows_status=$?
set -e

# The file line's folder, the date line's date and time and the closing line's time are the
# run's own; everything else must agree byte for byte. (Windows-1251: "Файл: " is D4 E0 E9 EB
# 3A 20, "Дата: " C4 E0 F2 E0 3A 20, "Проверка завершена: " starts CF F0 EE E2 E5 F0 EA E0.)
normalise() {
    LC_ALL=C sed -E \
        -e 's/^(\xD4\xE0\xE9\xEB: ).*[\\/]([^\\/]*\r)$/\1FOLDER\2/' \
        -e 's/^(\xC4\xE0\xF2\xE0: ).*(\r)$/\1DATE\2/' \
        -e 's/^(\xCF\xF0\xEE\xE2\xE5\xF0\xEA\xE0 [^:]*: ).*(\r)$/\1TIME\2/' "$1"
}
normalise "$work/linux.txt" >"$work/linux.norm"
normalise "$work/Отчёт.txt" >"$work/windows.norm"
blocks=$(LC_ALL=C grep -c $'^\xD4\xE0\xE9\xEB: ' "$work/linux.norm" || true)
if [ "$linux_status" != "$windows_status" ] || ! cmp -s "$work/linux.norm" "$work/windows.norm" \
    || ((blocks == 0)); then
    echo "report comparison: 0 passed, 1 failed (exit status $linux_status on Linux, $windows_status on Windows, $blocks blocks)"
    diff <(iconv -f cp1251 -t utf-8 "$work/linux.norm") <(iconv -f cp1251 -t utf-8 "$work/windows.norm") | head -20 || true
    cat "$work/windows.err" >&2
    exit 1
fi
echo "report comparison ($blocks blocks): 1 passed, 0 failed"
