# A print server of its own for a test: cupsd on a socket in a folder of the test, with a
# virtual PDF printer (cups-pdf) as its default queue, writing its PDF files into that
# folder. Sourced by the test; the caller sets CUPS_TEST_DIR first.
#   cups_prerequisites   returns 1 (and says why in $cups_missing) when the machine lacks a part
#   cups_start           starts cupsd, adds the queue $cups_queue as the default; CUPS_SERVER set
#   cups_wait_jobs       waits until no job of the queue is pending (60 s at most)
#   cups_stop            stops the cupsd it started

cups_queue=varnel-test-$$
cups_ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
cups_pid=

cups_prerequisites() {
    cups_missing=
    local tool
    for tool in cupsd lpadmin lpstat cupsreject cupsaccept pdftotext; do
        command -v "$tool" >/dev/null 2>&1 || PATH="$PATH:/usr/sbin" command -v "$tool" >/dev/null 2>&1 ||
            cups_missing="$cups_missing $tool"
    done
    [ -x /usr/lib/cups/backend/cups-pdf ] || cups_missing="$cups_missing cups-pdf (printer-driver-cups-pdf)"
    [ -r "$cups_ppd" ] || cups_missing="$cups_missing $cups_ppd"
    [ -z "$cups_missing" ] || return 1
    # The PDF printer's backend runs only as root, and cupsd starts it as root only when
    # cupsd itself runs as root.
    if [ "$(id -u)" -ne 0 ]; then
        cups_missing=" root (the cups-pdf backend runs only as root)"
        return 1
    fi
    return 0
}

cups_start() {
    PATH="$PATH:/usr/sbin"
    local d="$CUPS_TEST_DIR"
    mkdir -p "$d/etc/ppd" "$d/spool/tmp" "$d/spool/cups-pdf" "$d/cache" "$d/state" "$d/log" "$d/run" "$d/out"
    # The filters run as lp: they must reach the spool through the test's folder.
    chmod 0755 "$d" "$d/out"
    cat >"$d/etc/cupsd.conf" <<CONF
Listen $d/run/cups.sock
LogLevel warn
Browsing No
WebInterface No
DefaultAuthType None
MaxJobs 50
PreserveJobHistory Yes
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
    cat >"$d/etc/cups-files.conf" <<CONF
ServerRoot $d/etc
RequestRoot $d/spool
TempDir $d/spool/tmp
CacheDir $d/cache
StateDir $d/state
AccessLog $d/log/access_log
ErrorLog $d/log/error_log
PageLog $d/log/page_log
Printcap $d/etc/printcap
SystemGroup root
CONF
    # cups-pdf reads the settings of a queue from the system's folder, by the queue's
    # name: this test's queue writes every PDF into out/ (the file goes again at the end).
    cups_pdf_conf="/etc/cups/cups-pdf-$cups_queue.conf"
    cat >"$cups_pdf_conf" <<CONF
Out $d/out
AnonDirName $d/out
Spool $d/spool/cups-pdf
Log $d/log
Grp root
Label 0
CONF
    cupsd -f -c "$d/etc/cupsd.conf" -s "$d/etc/cups-files.conf" >"$d/log/cupsd.out" 2>&1 &
    cups_pid=$!
    export CUPS_SERVER="$d/run/cups.sock"
    local i
    for i in $(seq 1 100); do
        lpstat -r 2>/dev/null | grep -q 'is running' && break
        sleep 0.1
    done
    lpstat -r 2>/dev/null | grep -q 'is running' || { echo "cupsd did not start:"; cat "$d/log/"*; return 1; }
    # PDF reaches cups-pdf as PostScript: made with pdftocairo, the text stays text in the
    # PDF it writes (pdftotext reads it), where the default turns the fonts into shapes.
    lpadmin -p "$cups_queue" -E -v "cups-pdf:/$cups_queue" -P "$cups_ppd" \
        -o pdftops-renderer-default=pdftocairo 2>/dev/null &&
        lpadmin -d "$cups_queue" || { echo "the queue cannot be added:"; cat "$d/log/error_log"; return 1; }
}

cups_wait_jobs() {
    local i
    for i in $(seq 1 600); do
        [ -z "$(lpstat -o "$cups_queue" 2>/dev/null)" ] && return 0
        sleep 0.1
    done
    echo "jobs still pending:"; lpstat -o "$cups_queue"
    return 1
}

cups_stop() {
    [ -n "${cups_pdf_conf:-}" ] && rm -f "$cups_pdf_conf"
    [ -n "$cups_pid" ] || return 0
    kill "$cups_pid" 2>/dev/null
    wait "$cups_pid" 2>/dev/null
    cups_pid=
}
