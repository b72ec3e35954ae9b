#!/usr/bin/env bash
# The waits a clerk meets, through the automation driver, for one build of the program:
#   bench/e2e/run.sh BIN_DIR DATA_DIR [RUNS]
# BIN_DIR holds vrn21 and varnel-datagen; DATA_DIR gets the files that build's data
# generator makes (made once, kept for later runs): 100k and 1M cases, 1M payments, 30k
# cases to print as cards, and linked files of 13,000 cases and their payments (about
# 1M) for the statement. Each wait is the median of RUNS runs (5); an open is measured
# on a file just copied (checked in full) and on one the program opened before.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
bin="$1"
data="$2"
runs="${3:-5}"
mkdir -p "$data/out"
gen() { [ -f "$data/$2" ] || "$bin/varnel-datagen" "$1" "$3" "$data/$2" >/dev/null; }
gen cases c100k.CPR 100000
gen cases c1m.CPR 1000000
gen payments p1m.PMT 1000000
gen cases c30k.CPR 30000
[ -f "$data/l.CPR" ] || "$bin/varnel-datagen" linked 13000 "$data/l.CPR" "$data/l.PMT" >/dev/null

wait_for() {  # label script from to [waits.py options...]
    local label="$1" script="$2" from="$3" to="$4"
    shift 4
    printf '%-44s ' "$label"
    python3 "$here/waits.py" "$bin/vrn21" "$here/$script" "$from" "$to" --runs "$runs" \
        --set "OUT=$data/out" "$@"
}
filebox='{"ev":"filebox"}'
for n in 100k 1m; do
    cases="$data/c$n.CPR"
    # Opened once and left a while, as a file the clerk opened before.
    python3 "$here/waits.py" "$bin/vrn21" "$here/open_cases.txt" "$filebox" \
        '{"ev":"run","card":"CPR-Card"}' --runs 1 --set "CASES=$cases" >/dev/null
    sleep 3
    wait_for "open $n cases (opened before)" open_cases.txt "$filebox" \
        '{"ev":"run","card":"CPR-Card"}' --set "CASES=$cases"
    wait_for "open $n cases (a new copy)" open_cases.txt "$filebox" \
        '{"ev":"run","card":"CPR-Card"}' --set "CASES=$data/copy.CPR" \
        --fresh "$cases=$data/copy.CPR"
    wait_for "info report $n cases: page 1" info_report.txt "$filebox" \
        '{"ev":"run","card":"R-PayeeInfo-V"}' --set "CASES=$cases"
    wait_for "info report $n cases: exit" info_report.txt \
        '{"ev":"event","object":"R-PI-ExitBtn"}' '{"ev":"window","op":"close"}' \
        --set "CASES=$cases"
    wait_for "case search $n cases, nothing found" search.txt \
        '{"ev":"event","object":"SCN-ContBtn"}' '{"ev":"message"}' --set "CASES=$cases"
    wait_for "sort card $n cases, two keys" sort.txt \
        '{"ev":"event","object":"CPR-SortExitBtn"}' '{"ev":"run","card":"CPR-Card"}' \
        --set "CASES=$data/sorted.CPR" --fresh "$cases=$data/sorted.CPR"
done
payments="$data/p1m.PMT"
python3 "$here/waits.py" "$bin/vrn21" "$here/open_payments.txt" "$filebox" \
    '{"ev":"run","card":"PMT-Card"}' --runs 1 --set "PAYMENTS=$payments" >/dev/null
sleep 3
wait_for "open 1m payments (opened before)" open_payments.txt "$filebox" \
    '{"ev":"run","card":"PMT-Card"}' --set "PAYMENTS=$payments"
wait_for "one-year view of 1m payments" year_view.txt \
    '{"ev":"event","object":"R-Opt-ContBtn"}' '{"ev":"run","card":"R-DRGT-PmtRpt-V"}' \
    --set "PAYMENTS=$payments"
wait_for "its last page (>I)" year_view.txt \
    '{"ev":"event","object":"R-PMTDRV-EORBtn"}' '{"ev":"run","card":"R-DRGT-PmtRpt-V"}' \
    --set "PAYMENTS=$payments"
# The case of the file's first record, found by its child's name.
child="$(sqlite3 -readonly "$data/l.CPR" "SELECT f1 FROM records ORDER BY pos, id LIMIT 1")"
linked=(--set "LINKED_CASES=$data/l.CPR" --set "LINKED_PAYMENTS=$data/l.PMT" --set "CHILD=$child")
python3 "$here/waits.py" "$bin/vrn21" "$here/statement.txt" "$filebox" '{"ev":"run"}' --runs 1 \
    "${linked[@]}" >/dev/null
sleep 3
wait_for "statement of one case, ~1m payments" statement.txt \
    '{"ev":"event","object":"STT-ContBtn"}' '{"ev":"run"}' "${linked[@]}"
wait_for "Grand Totals of 1m payments to PDF" grand_totals.txt '{"ev":"printbox"}' \
    '{"ev":"job","op":"end"}' --set "PAYMENTS=$payments"
python3 "$here/waits.py" "$bin/vrn21" "$here/open_cases.txt" "$filebox" \
    '{"ev":"run","card":"CPR-Card"}' --runs 1 --set "CASES=$data/c30k.CPR" >/dev/null
sleep 3
wait_for "30k cases printed as cards to PDF" print_cards.txt '{"ev":"printbox"}' \
    '{"ev":"job","op":"end"}' --set "CARD_CASES=$data/c30k.CPR"
