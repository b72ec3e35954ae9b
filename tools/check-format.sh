#!/usr/bin/env bash
# Fails, naming each file, when a C++ source of the tree differs from .clang-format.
#   tools/check-format.sh          check
#   tools/check-format.sh --fix    format those files in place
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
format="${CLANG_FORMAT:-clang-format}"
if ! command -v "$format" >/dev/null; then
    echo "check-format: $format is not installed (tools/install-deps.sh installs it)" >&2
    exit 2
fi
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files --cached --others --exclude-standard '*.cpp' '*.h')
else
    mapfile -t files < <(find . -path './build*' -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
fi
if [ "${1:-}" = --fix ]; then
    printf '%s\0' "${files[@]}" | xargs -0 -r "$format" -i
    exit 0
fi
# One clang-format per file, as many at once as there are processors.
mapfile -t bad < <(printf '%s\0' "${files[@]}" | xargs -0 -r -n 8 -P "$(nproc)" \
    sh -c 'for f; do [ -f "$f" ] || continue; "$0" "$f" | cmp -s - "$f" || echo "$f"; done' "$format")
if [ ${#bad[@]} -gt 0 ]; then
    printf '%s is not formatted (tools/check-format.sh --fix)\n' "${bad[@]}" >&2
    exit 1
fi
