# Sourced by the look-at scripts (tools/screenshots.sh, tools/report-screens.sh,
# tools/printed-pages.sh, tools/printed-reports.sh): what they all do the same way.

# Starts an X server of its own (Xvfb, WIDTHxHEIGHT) with a window manager (openbox) for
# screenshots as a person sees them; sets display, and a trap that stops both and removes
# the folder $work when the script ends.
start_display() {
    local size="$1"
    for tool in Xvfb openbox; do
        command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install xvfb openbox)" >&2; exit 2; }
    done
    display=":$((90 + RANDOM % 100))"
    Xvfb "$display" -screen 0 "${size}x24" -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    sleep 0.5
    DISPLAY="$display" openbox >/dev/null 2>&1 &
    wm=$!
    trap 'kill "$wm" "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
    sleep 0.8
}

# Runs the program offscreen on a script that prints into PDF files in $out, then turns
# each PDF file there into PNG pages at the resolution given and says its pages and paper.
print_and_look() {  # script transcript resolution
    env QT_QPA_PLATFORM=offscreen VARNEL_SOUND=silent HOME="$work" \
        "$bin/vrn21" --script "$1" --transcript "$2" 2>/dev/null || true
    if grep -q '"ev":"error"' "$2"; then grep '"ev":"error"' "$2" >&2; exit 1; fi
    for pdf in "$out"/*.pdf; do
        pdftoppm -png -r "$3" "$pdf" "${pdf%.pdf}"
        echo "$(basename "$pdf"): $(pdfinfo "$pdf" | grep -E '^Pages' | tr -s ' '), $(pdfinfo "$pdf" | grep -E '^Page size' | tr -s ' ')"
    done
    echo "printed pages in $out"
}
