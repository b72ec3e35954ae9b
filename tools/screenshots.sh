#!/usr/bin/env bash
# Screenshots of the windows a clerk sees, taken on an X server with a window manager
# (Xvfb and openbox), for looking at them: every card window of the main program, the
# dialogs, the About box, the help viewer and the progress card during a long print.
#   tools/screenshots.sh [OUT-FOLDER]      (default: build/screenshots)
# Needs a build (build/stage/bin/vrn21), xvfb and openbox; the shot during the print also
# ImageMagick's import (the program cannot act while it prints).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="${VARNEL_BUILD_DIR:-$here/build}/stage/bin"
out="$(mkdir -p "${1:-$here/build/screenshots}" && cd "${1:-$here/build/screenshots}" && pwd)"
"$here/tools/install-deps.sh" screenshots
work="$(mktemp -d)"
. "$here/tools/look-at.sh"
start_display 1280x1024

run() {  # script transcript
    env DISPLAY="$display" QT_QPA_PLATFORM=xcb VARNEL_SOUND=silent HOME="$work" \
        "$bin/vrn21" --script "$1" --transcript "$2" 2>/dev/null || true
    if grep -q '"ev":"error"' "$2"; then grep '"ev":"error"' "$2" >&2; fi
}

"$bin/varnel-datagen" cases 45 "$work/cases.CPR" >/dev/null
"$bin/varnel-datagen" payments 30 "$work/payments.PMT" >/dev/null

. "$here/tools/longest-values.sh"

s="$work/shots.txt"
{
    echo "menu \"New CPR File\""
    echo "shot $out/file-dialog.png window"
    echo "file $work/new.CPR"
    echo "shot $out/case-card-empty.png"
    type_longest_case_values
    for f in "CPR Child SSN" "CPR Payee SSN" "CPR Recipient SSN"; do echo "type \"$f\" 123456789"; done
    echo "choose \"CPR Pmt Freq\" 1"
    echo "choose \"CPR Child Status\" 2"
    echo "choose \"CPR Pmt Pd To\" 2"
    echo "choose \"CPR Health Insurance\" 2"
    echo "shot $out/case-card-longest.png"
    echo "click CPR-AddRecBtn"
    echo "shot $out/message-card.png"
    echo "click MsgOkBtn"
    echo "click CPR-DelRecBtn"
    echo "shot $out/delete-card.png"
    echo "click DelNoBtn"
    echo "click CPR-ExitBtn"
    echo "menu \"Open CPR File\""
    echo "file $work/cases.CPR"
    echo "shot $out/case-card.png"
    echo "click CPR-BrowseBtn"
    echo "shot $out/case-search.png"
    echo "click CPRFS-ContBtn"
    echo "shot $out/case-search-no-option.png"
    echo "click MsgOkBtn"
    n=0
    for cancel in SCN SPN SRN SCS SPS SRS SC# SF# SCV# SOD SPA; do
        n=$((n + 1))
        echo "click CPR-BrowseBtn"
        echo "choose CPRFS-Options $n"
        echo "click CPRFS-ContBtn"
        echo "shot $out/case-search-$n.png"
        echo "click $cancel-CancelBtn"
    done
    echo "click CPR-SortBtn"
    echo "shot $out/sort-card.png"
    echo "click CPR-SortExitBtn"
    echo "click CPR-PrintRecBtn"
    echo "shot $out/print-options.png"
    echo "choose PR-Options 1"
    echo "click PR-ContBtn"
    echo "shot $out/printer-dialog.png window"
    echo "print cancel"
    echo "click PR-ExitBtn"
    # A case and a payment as a clerk sees them (the AppStream metainfo shows these).
    echo "click CPR-BOFBtn"
    echo "shot $out/case-record.png"
    echo "click CPR-HelpBtn"
    echo "shot $out/help-viewer.png"
    echo "click CPR-ExitBtn"
    echo "menu \"Open Payment/Arrears File\""
    echo "file $work/payments.PMT"
    echo "shot $out/payment-card.png"
    # The payment receipt as printed: the card on paper, its title over its fields.
    echo "click PMT-PrintBtn"
    echo "choose PR-Options 1"
    echo "click PR-ContBtn"
    echo "print $out/payment-receipt.pdf"
    echo "click PR-ExitBtn"
    n=0
    for cancel in PTD SPPN SSF SAP STA; do
        n=$((n + 1))
        echo "click PMT-BrowseBtn"
        [ $n -eq 1 ] && echo "shot $out/payment-search.png"
        echo "choose PMTFS-Options $n"
        echo "click PMTFS-ContBtn"
        echo "shot $out/payment-search-$n.png"
        echo "click $cancel-CancelBtn"
    done
    echo "click PMT-BOFBtn"
    echo "shot $out/payment-record.png"
    echo "click PMT-ExitBtn"
    echo "menu \"About Varnel\""
    echo "shot $out/about-box.png"
    echo "click A-OKBtn"
    echo "menu Exit"
} >"$s"
run "$s" "$work/shots.jsonl"
if [ -f "$out/payment-receipt.pdf" ] && command -v pdftoppm >/dev/null; then
    pdftoppm -r 100 -png -f 1 -l 1 "$out/payment-receipt.pdf" "$out/payment-receipt"
fi
cp "$work/shots.jsonl" "$out/shots.jsonl"

# The progress card while all records of a large file are printed into a PDF file.
if command -v import >/dev/null; then
    "$bin/varnel-datagen" cases 30000 "$work/large.CPR" >/dev/null
    cat >"$work/print.txt" <<EOF
menu "Open CPR File"
file $work/large.CPR
click CPR-PrintRecBtn
choose PR-Options 2
click PR-ContBtn
print $work/large.pdf
click PR-ExitBtn
click CPR-ExitBtn
menu Exit
EOF
    run "$work/print.txt" "$work/print.jsonl" &
    printing=$!
    until grep -q '"ev":"printbox"' "$work/print.jsonl" 2>/dev/null; do sleep 0.05; done
    for at in 0.3 5; do
        sleep "$at"
        DISPLAY="$display" import -window root "$out/progress-after-$at-s.png"
    done
    wait "$printing"
    grep -F '"op":"end"' "$work/print.jsonl" >"$out/print-job.jsonl" || true
else
    echo "no import (ImageMagick): no shot of the progress card during a print" >&2
fi
echo "screenshots in $out"
