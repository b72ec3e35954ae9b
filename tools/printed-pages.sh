#!/usr/bin/env bash
# Printed pages of the record cards, for looking at them: the case card with the longest
# values it holds (one SSN left blank, one partly typed), every record of a case file and
# of a payment file, each printed into a PDF file through the automation driver and turned
# into PNG pages (pdftoppm -r 80).
#   tools/printed-pages.sh [OUT-FOLDER]      (default: build/printed-pages)
# Needs a build (build/stage/bin/vrn21) and poppler-utils. The PDF files are on the
# locale's paper (LC_PAPER; US letter for the C locale).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="${VARNEL_BUILD_DIR:-$here/build}/stage/bin"
out="$(mkdir -p "${1:-$here/build/printed-pages}" && cd "${1:-$here/build/printed-pages}" && pwd)"
command -v pdftoppm >/dev/null || { echo "needs pdftoppm (apt-get install poppler-utils)" >&2; exit 2; }
work="$(mktemp -d)"
. "$here/tools/look-at.sh"
trap 'rm -rf "$work"' EXIT

"$bin/varnel-datagen" cases 45 "$work/cases.CPR" >/dev/null
"$bin/varnel-datagen" payments 30 "$work/payments.PMT" >/dev/null

. "$here/tools/longest-values.sh"
s="$work/print.txt"
{
    echo "menu \"New CPR File\""
    echo "file $work/longest.CPR"
    type_longest_case_values
    echo "type \"CPR Child SSN\" 123456789"
    echo "type \"CPR Recipient SSN\" 12345"
    echo "choose \"CPR Pmt Freq\" 1"
    echo "choose \"CPR Health Insurance\" 2"
    echo "click CPR-PrintRecBtn"
    echo "choose PR-Options 1"
    echo "click PR-ContBtn"
    echo "print $out/case-longest.pdf"
    echo "click PR-ExitBtn"
    echo "click CPR-ExitBtn"
    echo "menu \"Open CPR File\""
    echo "file $work/cases.CPR"
    echo "click CPR-PrintRecBtn"
    echo "choose PR-Options 2"
    echo "click PR-ContBtn"
    echo "print $out/cases-all.pdf"
    echo "click PR-ExitBtn"
    echo "click CPR-ExitBtn"
    echo "menu \"Open Payment/Arrears File\""
    echo "file $work/payments.PMT"
    echo "click PMT-PrintBtn"
    echo "choose PR-Options 2"
    echo "click PR-ContBtn"
    echo "print $out/payments-all.pdf"
    echo "click PR-ExitBtn"
    echo "click PMT-ExitBtn"
    echo "menu Exit"
} >"$s"
print_and_look "$s" "$out/print.jsonl" 80
