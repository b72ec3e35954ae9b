#!/usr/bin/env bash
# The Debian package, made from the build and looked at as lintian, the desktop and an
# administrator see it: lintian finds no error, the desktop entry and the AppStream
# metainfo pass their validators, the listing holds no build path and nothing under
# /usr/local, the binaries are stripped with their debug symbols in varnel-dbgsym, the
# package unpacked into a folder of its own runs from there, and the MIME database made
# from its XML knows case and payment files by content and by name.
#   package_test.sh BUILD-DIR SOURCE-DIR VERSION
set -euo pipefail
build="$(cd "$1" && pwd -P)"
source="$(cd "$2" && pwd -P)"
version="$3"
work="$(mktemp -d "${TMPDIR:-/tmp}/varnel-package-XXXXXX")"
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
step() { echo "== $*"; }

step "cpack"
cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack could not make the package"; }
deb="$(echo "$work"/out/varnel_"$version"_*.deb)"
ddeb="$(echo "$work"/out/varnel-dbgsym_"$version"_*.ddeb)"
[ -f "$deb" ] && [ -f "$ddeb" ] || fail "no varnel and varnel-dbgsym packages in $work/out"

step "lintian"
status=0
# lintian leaves files of its own in its temporary folder: the test's, removed with it.
TMPDIR="$work" lintian --fail-on error "$deb" "$ddeb" >"$work/lintian.txt" 2>&1 || status=$?
grep -v "running with root privileges" "$work/lintian.txt" || true
[ "$status" -eq 0 ] || fail "lintian reports errors (exit $status)"

step "listing"
dpkg -c "$deb" | awk '{print $6}' >"$work/listing"
for path in "$build" "$source"; do
    ! grep -F "$path" "$work/listing" || fail "the listing names the build path $path"
done
! grep -E '^\./usr/local(/|$)' "$work/listing" || fail "something is under /usr/local"
! grep -Ev '^\./(usr/.*)?$' "$work/listing" || fail "something is outside /usr"
wanted=(usr/bin/vrn21 usr/bin/varnel-datagen
    usr/lib/varnel/libvarnel-runtime.so usr/lib/varnel/BBXLIB.so usr/lib/varnel/bbxpwr.so
    usr/share/varnel/vrn21-h.hlp usr/share/varnel/sound002.wav usr/share/varnel/sound003.wav
    usr/share/applications/varnel.desktop usr/share/mime/packages/varnel.xml
    usr/share/metainfo/org.varnel.Varnel.metainfo.xml
    usr/share/icons/hicolor/scalable/apps/varnel.svg
    usr/share/doc/varnel/copyright usr/share/doc/varnel/changelog.gz)
for n in 01 02 03 04 05 06 07 08 09 10; do wanted+=("usr/lib/varnel/VRN21-$n.so"); done
for size in 16 22 24 32 48 64 128 256; do
    wanted+=("usr/share/icons/hicolor/${size}x${size}/apps/varnel.png")
done
for page in "$build"/man/*.gz; do
    name="$(basename "$page")"
    wanted+=("usr/share/man/man${name: -4:1}/$name")
done
for file in "${wanted[@]}"; do grep -qxF "./$file" "$work/listing" || fail "not in the package: $file"; done

step "control"
depends="$(dpkg-deb -f "$deb" Depends)"
for library in libqt6widgets6 libqt6printsupport6 libqt6multimedia6 libsqlite3-0 libc6; do
    [[ "$depends" == *"$library ("* ]] || fail "Depends lacks $library: $depends"
done
for font in fonts-dejavu-core fonts-liberation; do
    [[ "$depends" == *"$font"* ]] || fail "Depends lacks $font: $depends"
done
scripts="$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's#^\./##' | grep -v '^$' | sort | tr '\n' ' ')"
[ "$scripts" = "control md5sums " ] || fail "the control part holds more than control and md5sums: $scripts"

step "unpacked"
root="$work/unpacked"
dpkg -x "$deb" "$root"
dpkg -c "$ddeb" | awk '{print $6}' >"$work/debug-listing"
while IFS= read -r -d '' file; do
    description="$(file -b "$file")"
    [[ "$description" == ELF* ]] || continue
    [[ "$description" == *", stripped"* ]] || fail "not stripped: $file ($description)"
    id="$(readelf -n "$file" | sed -n 's/.*Build ID: \([0-9a-f]*\).*/\1/p')"
    grep -qxF "./usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug" "$work/debug-listing" ||
        fail "no debug symbols in varnel-dbgsym for $file (build id $id)"
done < <(find "$root" -type f -print0)
for path in "$build" "$source"; do
    ! grep -rlF "$path" "$root" || fail "files of the package name the build path $path"
done

step "desktop entry and metainfo"
desktop="$root/usr/share/applications/varnel.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate"
grep -qx 'Exec=vrn21 %f' "$desktop" || fail "the desktop entry does not start vrn21 with the file"
grep -qx 'MimeType=application/x-varnel-case-file;application/x-varnel-payment-file;' "$desktop" ||
    fail "the desktop entry does not list both file types"
metainfo="$root/usr/share/metainfo/org.varnel.Varnel.metainfo.xml"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release $version"
shots="$(sed -n 's#.*<image>.*/\([^/]*\.png\)</image>.*#\1#p' "$metainfo")"
[ -n "$shots" ] || fail "the metainfo shows no screenshots"
for shot in $shots; do
    grep -qF "shot \$out/$shot" "$source/tools/screenshots.sh" ||
        fail "tools/screenshots.sh takes no $shot"
done

# Files as the package's own tools write them: new ones with their mark, and older ones
# without (a case file of the first format, a payment file whose mark is taken away).
files="$work/files"
mkdir -p "$files"
datagen="$root/usr/bin/varnel-datagen"
"$datagen" cases 5 "$files/county.CPR" >/dev/null
"$datagen" cases 3 "$files/renamed-case" >/dev/null
"$datagen" payments 3 "$files/renamed-payment" >/dev/null
cp "$source/runtime/tests/cardfile/data/format1.CPR" "$files/old.CPR"
"$datagen" payments 3 "$files/old.PMT" >/dev/null
sqlite3 "$files/old.PMT" "PRAGMA user_version=2"
sqlite3 "$files/plain.db" "CREATE TABLE t(x)"

step "vrn21 from the unpacked folder"
clean=(env -u VARNEL_MODULE_DIR -u VARNEL_DATA_DIR -u VARNEL_SHOW -u LD_LIBRARY_PATH)
[ "$("${clean[@]}" "$root/usr/bin/vrn21" --version)" = "vrn21 $version" ] || fail "vrn21 --version"
mkdir -p "$work/home" "$work/run"
chmod 700 "$work/run"
cat >"$work/script.txt" <<'SCRIPT'
click CPR-BOFBtn
dump CPR-Card
click CPR-ExitBtn
menu "Help Topics"
menu "About Varnel"
click A-OKBtn
menu Exit
SCRIPT
(cd "$work" && "${clean[@]}" QT_QPA_PLATFORM=offscreen VARNEL_SOUND=silent HOME="$work/home" \
    XDG_RUNTIME_DIR="$work/run" "$root/usr/bin/vrn21" --script "$work/script.txt" \
    --transcript "$work/transcript.jsonl" "$files/county.CPR" 2>"$work/vrn21.err") ||
    { cat "$work/transcript.jsonl" "$work/vrn21.err"; fail "the unpacked vrn21 did not end well"; }
for line in '{"ev":"run","card":"CPR-Card"' '"ev":"dump","card":"CPR-Card"' \
    '"ev":"help","op":"open","file":"vrn21-h.hlp"' '{"ev":"run","card":"AboutCard"' \
    '{"ev":"exit","code":0}'; do
    grep -qF "$line" "$work/transcript.jsonl" || { cat "$work/transcript.jsonl"; fail "the transcript lacks $line"; }
done

step "file types"
export XDG_DATA_HOME="$work/xdg" GIO_USE_VFS=local
mkdir -p "$XDG_DATA_HOME/mime/packages"
cp "$root/usr/share/mime/packages/varnel.xml" "$XDG_DATA_HOME/mime/packages/"
update-mime-database "$XDG_DATA_HOME/mime"
type_of() { gio info -a standard::content-type "$1" | sed -n 's/^ *standard::content-type: //p'; }
while read -r name expected; do
    got="$(type_of "$files/$name")"
    [ "$got" = "$expected" ] || fail "$name is taken for $got, not $expected"
    echo "$name: $got"
done <<'TYPES'
county.CPR application/x-varnel-case-file
renamed-case application/x-varnel-case-file
renamed-payment application/x-varnel-payment-file
old.CPR application/x-varnel-case-file
old.PMT application/x-varnel-payment-file
plain.db application/vnd.sqlite3
TYPES
echo "the package is sound: $deb"
