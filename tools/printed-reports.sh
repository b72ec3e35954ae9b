#!/usr/bin/env bash
# Printed pages of the reports, for looking at them: the four information reports (the
# page shown and the entire report), the payment and arrears reports (grand totals and
# subtotals), a sheet of mailing labels, the statement of account (and its CSV file; and
# with interest), each
# printed into a PDF file through the automation driver and turned into PNG pages
# (pdftoppm -r 100). The files hold names of 30 capitals, a Vietnamese name, a blank SSN
# and amounts of eight figures.
#   tools/printed-reports.sh [OUT-FOLDER]      (default: build/printed-reports)
# Needs a build (build/stage/bin/vrn21) and poppler-utils. The pages are on the locale's
# paper (LC_PAPER; US letter for the C locale), the labels on their own sheet's.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="${VARNEL_BUILD_DIR:-$here/build}/stage/bin"
out="$(mkdir -p "${1:-$here/build/printed-reports}" && cd "${1:-$here/build/printed-reports}" && pwd)"
command -v pdftoppm >/dev/null || { echo "needs pdftoppm (apt-get install poppler-utils)" >&2; exit 2; }
work="$(mktemp -d)"
. "$here/tools/look-at.sh"
trap 'rm -rf "$work"' EXIT

# 24 cases: two screen pages of a report; the first few hold what is hardest to print.
{
    echo '['
    echo '{"CPR Child Name": "MAXIMILIANA CHRISTODOULOPOULOS", "CPR Payee Name": "KONSTANTINOS CHRISTODOULOPOUL", "CPR Recipient Name": "ALEXANDRA CHRISTODOULOPOULOUS", "CPR Case Number": "CV-2026-000123-45678", "CPR Order Date": "01-15-2000", "CPR Payment Amount": 1234567.89, "CPR Pmt Freq": 1, "CPR Health Insurance": 1, "CPR Payee City/St/Zip": "Springfield, IL 62704", "CPR Payee Address": "12 Fifth Street", "CPR Child SSN": "900-70-1234", "CPR Payee SSN": "900-71-1234"},'
    echo '{"CPR Child Name": "Nguyễn Văn An", "CPR Payee Name": "Nguyễn Thị Lan", "CPR Recipient Name": "Trần Đức Minh", "CPR Case Number": "DR-2019-4411", "CPR Order Date": "03-01-2019", "CPR Payment Amount": 350, "CPR Pmt Freq": 2, "CPR Health Insurance": 2, "CPR Payee Address": "88 Office Park Rd", "CPR Payee City/St/Zip": "Springfield, IL 62704"},'
    echo '{"CPR Child Name": "Zoë Müller", "CPR Payee Name": "Renée Peña", "CPR Recipient Name": "José O'"'"'Neil", "CPR Case Number": "DR-2021-77", "CPR Order Date": "06-28-2000", "CPR Payment Amount": 99999.99, "CPR Pmt Freq": 3, "CPR Health Insurance": 1, "CPR Payee SSN": "900-72-0001", "CPR Payee City/St/Zip": "Springfield, IL 62704"},'
    for i in $(seq 1 21); do
        sep=","; [ "$i" = 21 ] && sep=""
        printf '{"CPR Child Name": "Child %02d Smith", "CPR Payee Name": "Payee %02d Smith", "CPR Recipient Name": "Recipient %02d", "CPR Case Number": "DR-2010-%03d", "CPR Order Date": "02-%02d-2010", "CPR Payment Amount": %d.50, "CPR Pmt Freq": 1, "CPR Health Insurance": 1, "CPR Child SSN": "900-80-%04d", "CPR Payee SSN": "900-81-%04d", "CPR Payee City/St/Zip": "Springfield, IL 62704"}%s\n' \
            "$i" "$i" "$i" "$i" "$i" "$((i * 37))" "$i" "$i" "$sep"
    done
    echo ']'
} >"$work/cases.json"
# Payments of the first case in the millions, over three years, and some of the others'.
{
    echo '['
    for y in 2000 2001 2002; do
        for m in 01 04 07 10; do
            echo "{\"PMT-Date\": \"$m-15-$y\", \"PMT-PayeeName\": \"KONSTANTINOS CHRISTODOULOPOUL\", \"PMT-SupportFor\": \"MAXIMILIANA CHRISTODOULOPOULOS\", \"PMT-PmtAmt\": 1234567.89, \"PMT-TransAmt\": 2469135.78, \"PMT-PmtArrChkBox\": 1, \"PMT-SortDate\": ${y}${m}15, \"PMT-MM\": ${m#0}, \"PMT-DD\": 15, \"PMT-YYYY\": $y},"
            echo "{\"PMT-Date\": \"$m-20-$y\", \"PMT-PayeeName\": \"KONSTANTINOS CHRISTODOULOPOUL\", \"PMT-SupportFor\": \"MAXIMILIANA CHRISTODOULOPOULOS\", \"PMT-PmtAmt\": 1234567.89, \"PMT-TransAmt\": 1234567.89, \"PMT-PmtArrChkBox\": 2, \"PMT-SortDate\": ${y}${m}20, \"PMT-MM\": ${m#0}, \"PMT-DD\": 20, \"PMT-YYYY\": $y},"
            echo "{\"PMT-Date\": \"$m-21-$y\", \"PMT-PayeeName\": \"Nguyễn Thị Lan\", \"PMT-SupportFor\": \"Nguyễn Văn An\", \"PMT-PmtAmt\": 350, \"PMT-TransAmt\": 350, \"PMT-PmtArrChkBox\": 1, \"PMT-SortDate\": ${y}${m}21, \"PMT-MM\": ${m#0}, \"PMT-DD\": 21, \"PMT-YYYY\": $y},"
        done
    done
    echo '{"PMT-Date": "12-31-2002", "PMT-PayeeName": "Renée Peña", "PMT-SupportFor": "Zoë Müller", "PMT-PmtAmt": 99999.99, "PMT-TransAmt": 5.00, "PMT-PmtArrChkBox": 1, "PMT-SortDate": 20021231, "PMT-MM": 12, "PMT-DD": 31, "PMT-YYYY": 2002}'
    echo ']'
} >"$work/payments.json"
"$bin/varnel-datagen" json CPR "$work/cases.json" "$work/cases.CPR"
"$bin/varnel-datagen" json PMT "$work/payments.json" "$work/payments.PMT"

# The statement of the first case through the end of 2002, up to its options.
statement_through_2002() {
    echo "menu \"Statement of Account\""
    echo "file $work/cases.CPR"
    echo "type STC-Find MAXI"
    echo "click STC-FindBtn"
    echo "click STC-ContBtn"
    echo "file $work/payments.PMT"
    echo "type STT-Date 12312002"
}

s="$work/print.txt"
{
    # The information reports: the page on screen, then the entire report.
    for r in "Child Information Report:R-CI-PrtDisplayedList:R-CI-PrtEntireFile:R-CI-ExitBtn:child" \
        "Payee Information Report:R-PI-PrtDispListBtn:R-PI-PrtEntFileBtn:R-PI-ExitBtn:payee" \
        "Payee Insurance Status:R-PINS-PrtDispListBtn:R-PINS-PrtEntFileBtn:R-PINS-ExitBtn:insurance" \
        "Recipient Information Report:R-RI-PrtDispListBtn:R-RI-PrtEntFileBtn:R-RI-ExitBtn:recipient"; do
        IFS=: read -r menu page all exit name <<<"$r"
        echo "menu \"$menu\""
        echo "file $work/cases.CPR"
        echo "click $page"
        echo "print $out/info-$name-page.pdf"
        echo "click $all"
        echo "print $out/info-$name-all.pdf"
        echo "click $exit"
    done
    # The payment and arrears reports of the whole file: page, grand totals, subtotals.
    echo "menu \"Payment Reports\""
    echo "file $work/payments.PMT"
    echo "choose R-Opt-DRCF 2"
    echo "click R-Opt-ContBtn"
    echo "click R-PMTV-PrtCurLstBtn"
    echo "print $out/payments-page.pdf"
    echo "click R-PMTV-PrtGTRptBtn"
    echo "print $out/payments-grand-totals.pdf"
    echo "click R-PMTV-PrtSTGTRptBtn"
    echo "print $out/payments-subtotals.pdf"
    echo "click R-PMTV-ExitBtn"
    echo "click R-Opt-ExitBtn"
    echo "menu \"Arrears Reports\""
    echo "file $work/payments.PMT"
    echo "choose R-Opt-DRCF 2"
    echo "click R-Opt-ContBtn"
    echo "click R-CF-ARRVPrtCurLstBtn"
    echo "print $out/arrears-page.pdf"
    echo "click R-CF-ARRVPrtGTRptBtn"
    echo "print $out/arrears-grand-totals.pdf"
    echo "click R-CF-PMTVPrtSGTRptBtn"
    echo "print $out/arrears-subtotals.pdf"
    echo "click R-CF-ARRVExitBtn"
    echo "click R-Opt-ExitBtn"
    # A sheet of payee labels for the whole file.
    echo "menu \"Payee Mailing Labels\""
    echo "file $work/cases.CPR"
    echo "choose R-MLO-Options 2"
    echo "click R-MLO-ContBtn"
    echo "print $out/labels-payee.pdf"
    echo "click R-MLO-ExitBtn"
    # The statement of the first case, printed and saved.
    statement_through_2002
    echo "click STT-ContBtn"
    echo "click STV-PrintBtn"
    echo "print $out/statement.pdf"
    echo "click STV-CsvBtn"
    echo "file $out/statement.csv"
    echo "click MsgOkBtn"
    echo "click STV-ExitBtn"
    # The same statement with interest under California's rules, the order raised in 2001
    # with a note as long as its box takes.
    statement_through_2002
    echo "choose STT-Rules 3"
    echo "click STT-ModsBtn"
    echo "type STM-From 01152001"
    echo "type STM-Amount 1500000"
    echo "type STM-Note \"Raised on review after the payee's letter of 12-01-2000\""
    echo "click STM-AddBtn"
    echo "dump ST-Mods"
    echo "click STM-DoneBtn"
    echo "click STT-ContBtn"
    echo "click STV-PrintBtn"
    echo "print $out/statement-interest.pdf"
    echo "click STV-ExitBtn"
    echo "menu Exit"
} >"$s"
print_and_look "$s" "$out/print.jsonl" 100
