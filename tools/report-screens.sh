#!/usr/bin/env bash
# Screenshots of the report modules' windows, for looking at them: the four information
# views, the payment and arrears views, the label search by city/state/zip, the
# statement's case list, its view (with a note that explains an empty statement) and the
# line told after its CSV is saved. Taken on an X server with a window manager (Xvfb and
# openbox), like tools/screenshots.sh.
#   tools/report-screens.sh [OUT-FOLDER]      (default: build/report-screens)
# QT_SCALE_FACTOR, when set, is handed to the program (150 % is 1.5).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="${VARNEL_BUILD_DIR:-$here/build}/stage/bin"
out="$(mkdir -p "${1:-$here/build/report-screens}" && cd "${1:-$here/build/report-screens}" && pwd)"
"$here/tools/install-deps.sh" screenshots
work="$(mktemp -d)"
. "$here/tools/look-at.sh"
start_display 1600x1200

# Three cases of one child and payee name (the case list must tell them apart), one whose
# order's frequency is Other, and made-up ones.
cat >"$work/few.json" <<'JSON'
[
 {"CPR Child Name": "Brian White", "CPR Payee Name": "Carol White", "CPR Recipient Name": "Dan White", "CPR Case Number": "DR-2001-7", "CPR Order Date": "01-15-2001", "CPR Payment Amount": 250, "CPR Pmt Freq": 1, "CPR Health Insurance": 1},
 {"CPR Child Name": "Brian White", "CPR Payee Name": "Maximiliana Christodoulopoulos", "CPR Recipient Name": "Dan White", "CPR Case Number": "DR-2015-12345", "CPR Order Date": "03-01-2015", "CPR Payment Amount": 300, "CPR Pmt Freq": 2, "CPR Health Insurance": 1},
 {"CPR Child Name": "Brian White", "CPR Payee Name": "Erin Black", "CPR Recipient Name": "Fay Black", "CPR Case Number": "CV-2026-000123-45678", "CPR Order Date": "06-28-2020", "CPR Payment Amount": 99.5, "CPR Pmt Freq": 3, "CPR Health Insurance": 2},
 {"CPR Child Name": "Nguyễn Văn An", "CPR Payee Name": "Nguyễn Thị Lan", "CPR Recipient Name": "Trần Đức Minh", "CPR Case Number": "DR-2019-4411", "CPR Order Date": "03-01-2019", "CPR Payment Amount": 1234567.89, "CPR Pmt Freq": 1, "CPR Health Insurance": 2, "CPR Payee City/St/Zip": "Rancho Santa Margarita CA 9268"}
]
JSON
"$bin/varnel-datagen" json CPR "$work/few.json" "$work/few.CPR" >/dev/null
"$bin/varnel-datagen" cases 45 "$work/cases.CPR" >/dev/null
"$bin/varnel-datagen" payments 300 "$work/payments.PMT" >/dev/null

s="$work/shots.txt"
{
    for r in "Child Information Report:R-CI-ExitBtn:child" "Payee Information Report:R-PI-ExitBtn:payee" \
        "Payee Insurance Status:R-PINS-ExitBtn:insurance" "Recipient Information Report:R-RI-ExitBtn:recipient"; do
        IFS=: read -r menu exit name <<<"$r"
        echo "menu \"$menu\""
        echo "file $work/few.CPR"
        echo "shot $out/info-$name.png"
        echo "click $exit"
    done
    echo "menu \"Payment Reports\""
    echo "file $work/payments.PMT"
    echo "shot $out/report-options.png"
    echo "choose R-Opt-DRCF 2"
    echo "click R-Opt-ContBtn"
    echo "shot $out/payment-view.png"
    echo "click R-PMTV-ExitBtn"
    echo "click R-Opt-ExitBtn"
    echo "menu \"Arrears Reports\""
    echo "file $work/payments.PMT"
    echo "choose R-Opt-DRCF 2"
    echo "click R-Opt-ContBtn"
    echo "shot $out/arrears-view.png"
    echo "click R-CF-ARRVExitBtn"
    echo "click R-Opt-ExitBtn"
    echo "menu \"Payee Mailing Labels\""
    echo "file $work/few.CPR"
    echo "shot $out/label-options.png"
    echo "choose R-MLO-Options 1"
    echo "click R-MLO-ContBtn"
    echo "click R-PCML-BrowseBtn"
    echo "shot $out/label-search.png"
    echo "choose SLPM-Options 3"
    echo "click SLPM-ContBtn"
    echo "type SPC-PayeeCSZ \"Rancho San\""
    echo "shot $out/label-search-city.png"
    echo "click SPC-CancelBtn"
    echo "click R-PCML-ExitBtn"
    echo "click R-MLO-ExitBtn"
    echo "menu \"Statement of Account\""
    echo "file $work/few.CPR"
    echo "shot $out/statement-case.png"
    echo "type STC-Find \"Brian\""
    echo "click STC-FindBtn"
    echo "click STC-ContBtn"
    echo "file $work/payments.PMT"
    echo "shot $out/statement-through.png"
    echo "click STT-ContBtn"
    echo "shot $out/statement-view.png"
    echo "click STV-ExitBtn"
    echo "menu \"Statement of Account\""
    echo "file $work/few.CPR"
    echo "select STC-CaseList 3"
    echo "click STC-ContBtn"
    echo "file $work/payments.PMT"
    echo "click STT-ContBtn"
    echo "shot $out/statement-view-other.png"
    echo "click STV-CsvBtn"
    echo "file $work/statement.csv"
    echo "shot $out/statement-saved.png"
    echo "click MsgOkBtn"
    echo "click STV-ExitBtn"
    echo "menu Exit"
} >"$s"
env DISPLAY="$display" QT_QPA_PLATFORM=xcb VARNEL_SOUND=silent HOME="$work" \
    "$bin/vrn21" --script "$s" --transcript "$out/shots.jsonl" 2>"$out/stderr.txt" || true
if grep -q '"ev":"error"' "$out/shots.jsonl"; then grep '"ev":"error"' "$out/shots.jsonl" >&2; fi
echo "screenshots in $out"
