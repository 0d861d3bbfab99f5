#!/usr/bin/env bash
# Every workbook of a folder read by the Linux zort-check and by the Windows one under Wine:
# `--dump` must print the same JSON, line ends aside. Exit status 1 on the first difference.
#   bash tests/windows/compare_dump.sh LINUX_ZORT_CHECK WINDOWS_ZORT_CHECK_EXE FOLDER...
set -euo pipefail
linux=$1
windows=$2
shift 2
if [ -z "${WINEPREFIX:-}" ]; then
    echo "WINEPREFIX is not set: run through dev.sh windows" >&2
    exit 2
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
compared=0
differ=0
while IFS= read -r -d '' file; do
    # The exit status is part of what must agree: a refused file is refused on both.
    set +e
    "$linux" --dump "$file" >"$work/linux.json" 2>/dev/null
    linux_status=$?
    wine "$windows" --dump "$(winepath -w "$file")" 2>/dev/null | tr -d '\r' >"$work/windows.json"
    windows_status=${PIPESTATUS[0]}
    set -e
    compared=$((compared + 1))
    if [ "$linux_status" != "$windows_status" ] || ! cmp -s "$work/linux.json" "$work/windows.json"; then
        differ=$((differ + 1))
        echo "DIFFERS: $file (exit status $linux_status on Linux, $windows_status on Windows)"
        diff "$work/linux.json" "$work/windows.json" | head -10 || true
    fi
done < <(find "$@" -type f \( -iname '*.xls' -o -iname '*.xlt' \) -print0 | sort -z)
if ((compared == 0)); then
    echo "no workbooks found in $*" >&2
    exit 1
fi
echo "dump comparison: $((compared - differ)) passed, $differ failed"
((differ == 0))
