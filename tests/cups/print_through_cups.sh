#!/usr/bin/env bash
# Prints case records through a real print server: a cupsd of the test's own with a virtual
# PDF printer (cups-pdf) as its default queue. The program, driven by its automation
# driver, confirms the printer dialog with the printer it shows (`print system`):
#   - the job completes and its PDF holds the record the card shows, then every record;
#   - with the queue refusing jobs (cupsreject) nothing is printed and the clerk is told;
#   - a PDF file picked in the dialog instead of the queue is on the locale's paper.
# A machine without the print server, the PDF printer or root rights skips the test.
#   print_through_cups.sh VRN21 VARNEL-DATAGEN
set -u
program="$1"
datagen="$2"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

work="$(mktemp -d /tmp/varnel-cups-XXXXXX)"
chmod 0755 "$work"  # the print server's filters run as lp and read the spool inside it
CUPS_TEST_DIR="$work/cups"
mkdir -p "$CUPS_TEST_DIR"
# shellcheck source=cups_queue.sh
. "$here/cups_queue.sh"

failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}
finish() {
    cups_stop
    if [ "$failures" -eq 0 ]; then rm -rf "$work"; else echo "kept for a look: $work"; fi
}
trap finish EXIT

if ! cups_prerequisites; then
    echo "SKIPPED: printing through a print server needs:$cups_missing (tools/install-deps.sh installs the packages)"
    exit 77
fi
cups_start || { fail "the print server did not start"; exit 1; }
echo "print server on $CUPS_SERVER, default queue $cups_queue"

# Three cases in file order; the second is shown, then printed.
cat >"$work/records.json" <<'JSON'
[{"CPR Child Name": "Ann Able", "CPR Case Number": "CASE-ONE-1", "CPR Payment Amount": 100},
 {"CPR Child Name": "Ben Baker", "CPR Case Number": "CASE-TWO-2", "CPR Payment Amount": 200},
 {"CPR Child Name": "Cy Carter", "CPR Case Number": "CASE-THREE-3", "CPR Payment Amount": 300}]
JSON
"$datagen" json CPR "$work/records.json" "$work/cases.CPR" >/dev/null || { fail "no case file"; exit 1; }

run_program() {  # script transcript
    mkdir -p "$work/home" "$work/run"
    chmod 0700 "$work/run"
    env QT_QPA_PLATFORM=offscreen VARNEL_SOUND=silent HOME="$work/home" XDG_RUNTIME_DIR="$work/run" \
        CUPS_SERVER="$CUPS_SERVER" timeout 120 "$program" --script "$1" --transcript "$2" 2>"$2.stderr"
}
has() {  # transcript fixed-text
    grep -qF -- "$2" "$1"
}
pdfs() { find "$CUPS_TEST_DIR/out" -name '*.pdf' | sort; }

# 1. The queue takes jobs: the record on the card, then every record.
cat >"$work/print.txt" <<EOF
menu "Open CPR File"
file $work/cases.CPR
click CPR-NextRecBtn
dump CPR-Card
click CPR-PrintRecBtn
choose PR-Options 1
click PR-ContBtn
print system
choose PR-Options 2
click PR-ContBtn
print system
click PR-ExitBtn
click CPR-ExitBtn
menu Exit
EOF
run_program "$work/print.txt" "$work/print.jsonl"
code=$?
[ "$code" -eq 0 ] || fail "the program ended with $code: $(tail -3 "$work/print.jsonl")"
has "$work/print.jsonl" '"ev":"dump","card":"CPR-Card","values":{"CPR Child Name":"Ben Baker"' ||
    fail "the card does not show the second record"
has "$work/print.jsonl" "{\"ev\":\"printbox\",\"answer\":\"$cups_queue\"}" ||
    fail "the printer dialog was not confirmed with the queue $cups_queue"
[ "$(grep -cF '"ev":"job","op":"end","name":"VRNW 2.0"' "$work/print.jsonl")" -eq 2 ] || fail "not two jobs"
[ "$(grep -cF '"printed":true' "$work/print.jsonl")" -eq 2 ] || fail "a job was not printed"
has "$work/print.jsonl" '"ev":"message"' && fail "a message was shown: $(grep -F '"ev":"message"' "$work/print.jsonl")"
cups_wait_jobs || fail "the jobs did not complete"
lpstat -W completed -o "$cups_queue" | grep -q "$cups_queue" || fail "no completed job on the queue"
mapfile -t printed < <(pdfs)
if [ "${#printed[@]}" -ne 2 ]; then
    fail "the queue wrote ${#printed[@]} PDF files, not 2"
else
    first="$(pdftotext "${printed[0]}" -)"
    all="$(pdftotext "${printed[1]}" -)"
    # The record shown on the card, and only it.
    grep -qF "Ben Baker" <<<"$first" || fail "the first job does not hold Ben Baker"
    grep -qF "CASE-TWO-2" <<<"$first" || fail "the first job does not hold CASE-TWO-2"
    grep -qF "Ann Able" <<<"$first" && fail "the first job holds another record"
    for name in "Ann Able" "Ben Baker" "Cy Carter"; do
        grep -qF "$name" <<<"$all" || fail "the second job does not hold $name"
    done
    # Each page's footer, and the queue's own paper (A4 in the PDF printer's description),
    # whatever the locale would give a PDF file.
    grep -qF "cases.CPR" <<<"$first" && grep -qF "Page 1 of 1" <<<"$first" || fail "the first job has no footer"
    grep -qF "Page 2 of 2" <<<"$all" || fail "the second job's last page has no footer"
    pdfinfo "${printed[0]}" | grep -q "(A4)" || fail "not on the queue's paper: $(pdfinfo "${printed[0]}" | grep 'Page size')"
    echo "printed: ${printed[*]}"
fi

# 2. The queue refuses jobs: nothing is printed and the clerk is told, in one line.
cupsreject -r "paper out" "$cups_queue" || fail "cupsreject"
cat >"$work/refused.txt" <<EOF
menu "Open CPR File"
file $work/cases.CPR
click CPR-PrintRecBtn
choose PR-Options 1
click PR-ContBtn
print system
click MsgOkBtn
click PR-ExitBtn
click CPR-ExitBtn
menu Exit
EOF
run_program "$work/refused.txt" "$work/refused.jsonl"
code=$?
[ "$code" -eq 0 ] || fail "the program ended with $code: $(tail -3 "$work/refused.jsonl")"
has "$work/refused.jsonl" '"printed":false' || fail "the refused job is not reported as not printed"
has "$work/refused.jsonl" '"problem":"the printer '"$cups_queue"' refuses jobs' || fail "no reason for the refused job"
has "$work/refused.jsonl" '{"ev":"message","text":"     The job could not be printed.","sound":"sound002.wav","icon":"stop"}' ||
    fail "the clerk was not told"
has "$work/refused.jsonl" '"printed":true' && fail "a refused job is reported as printed"
sleep 1
mapfile -t after < <(pdfs)
[ "${#after[@]}" -eq 2 ] || fail "a refused job was printed"
cupsaccept "$cups_queue"

# 3. The dialog opens on the queue (on its A4) and the clerk picks a PDF file instead: the
# file is printed on the locale's paper, letter for the C locale.
cat >"$work/to-file.txt" <<EOF
menu "Open CPR File"
file $work/cases.CPR
click CPR-PrintRecBtn
choose PR-Options 1
click PR-ContBtn
print $work/to-file.pdf
click PR-ExitBtn
click CPR-ExitBtn
menu Exit
EOF
LC_ALL= LC_PAPER=C run_program "$work/to-file.txt" "$work/to-file.jsonl"
has "$work/to-file.jsonl" '"printed":true' || fail "the job into a PDF file was not printed"
pdfinfo "$work/to-file.pdf" 2>/dev/null | grep -q "(letter)" ||
    fail "the PDF file is not on the C locale's letter paper: $(pdfinfo "$work/to-file.pdf" 2>&1 | grep -i 'page size')"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "printed through $cups_queue; a refused job was told"
exit 0
