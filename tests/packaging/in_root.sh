#!/bin/sh
# Run inside the throwaway root by package_test.sh: installs the package with apt (its
# dependencies from Debian), checks what it installed, sets up a demo classroom and starts
# both programs offscreen from the installed files, then removes the package and checks that
# it left nothing behind.
#
#   in_root.sh ZACHET.deb
set -eu
deb=$1
scratch=$(mktemp -d)
export QT_QPA_PLATFORM=offscreen ZACHET_MESSAGE_BOXES=print XDG_RUNTIME_DIR="$scratch/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"

fail() { printf 'in the root: %s\n' "$*" >&2; exit 1; }

# Every path of the system's own directories; /var/lib/dpkg and apt change with any install.
snapshot() {
  find /usr /etc /opt /srv /var/lib -xdev \
    \( -path /var/lib/dpkg -o -path /var/lib/apt \) -prune -o -print | LC_ALL=C sort > "$1"
  ls /var/lib/dpkg/info | LC_ALL=C sort >> "$1"
}

# Starts `program`, which must still be running after a few seconds without a message box
# nor a warning about Qt's translation; then ends it.
starts() {
  "$1" >"$scratch/out" 2>"$scratch/err" &
  pid=$!
  sleep 4
  if ! kill -0 "$pid" 2>/dev/null; then
    cat "$scratch/err" >&2
    fail "$1 ended at start"
  fi
  kill "$pid"
  wait "$pid" || true
  if grep -E '^\[|qtbase_ru' "$scratch/err" >&2; then fail "$1 complained at start"; fi
  echo "$1 ran"
}

echo "-- apt install, then remove: the dependencies stay"
export DEBIAN_FRONTEND=noninteractive
apt-get install -y -q --no-install-recommends "$deb" >"$scratch/apt.log" 2>&1 ||
  { cat "$scratch/apt.log"; fail "apt could not install the package"; }
dpkg -r zachet
snapshot "$scratch/before"

echo "-- dpkg -i"
dpkg -i "$deb"
dpkg -L zachet > "$scratch/files"
for f in /usr/lib/zachet/test /usr/lib/zachet/examiner /usr/bin/zachet-test \
         /usr/bin/zachet-examiner /usr/bin/zachet-admin \
         /usr/share/applications/zachet-test.desktop \
         /usr/share/applications/zachet-examiner.desktop \
         /usr/share/icons/hicolor/scalable/apps/zachet-test.svg \
         /usr/share/icons/hicolor/scalable/apps/zachet-examiner.svg \
         /usr/share/man/man1/zachet-admin.1.gz; do
  grep -qx "$f" "$scratch/files" || fail "the package has no $f"
done

echo "-- every installed program finds its libraries"
while read -r f; do
  [ -f "$f" ] && [ -x "$f" ] || continue
  head -c 4 "$f" | grep -q 'ELF' || continue
  if ldd "$f" | grep 'not found'; then fail "$f misses a library"; fi
done < "$scratch/files"

echo "-- the desktop entries start programs on the PATH and have their icons"
for entry in zachet-test zachet-examiner; do
  file=/usr/share/applications/$entry.desktop
  exec_line=$(sed -n 's/^Exec=//p' "$file")
  icon=$(sed -n 's/^Icon=//p' "$file")
  command -v "$exec_line" >/dev/null || fail "$file starts '$exec_line', not on the PATH"
  [ -f "/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "$file: no icon $icon"
done

echo "-- the admin tool's manual page has each of its commands"
for command in $(zachet-admin --help | sed -n '/^Commands:/,/^$/s/^  \([a-z][a-z-]*\).*/\1/p' | sort -u); do
  zcat /usr/share/man/man1/zachet-admin.1.gz | grep -qF ".B $(echo "$command" | sed 's/-/\\-/g')" ||
    fail "the manual page lacks the command $command"
done

echo "-- a demo classroom and both programs, from the installed files"
export ZACHET_ENGINE_CONFIG="$scratch/engine.ini"
zachet-admin init "$scratch/room" --demo
zachet-admin alias db "$scratch/room"
zachet-admin check
starts zachet-test
starts zachet-examiner
# Without the alias the test program ends at once: starts() tells a failed start.
ZACHET_ENGINE_CONFIG="$scratch/none.ini" zachet-test 2>"$scratch/err" &&
  fail "zachet-test ran without a classroom"
grep -q 'Application Error' "$scratch/err" || { cat "$scratch/err"; fail "no Application Error"; }

echo "-- dpkg -r leaves nothing behind"
dpkg -r zachet
snapshot "$scratch/after"
if ! diff "$scratch/before" "$scratch/after"; then fail "removing the package left the lines above"; fi
status=$(dpkg-query -W -f='${Status}' zachet 2>/dev/null || true)
case "$status" in
  ""|*not-installed*) ;;
  *) fail "dpkg still knows zachet: $status" ;;
esac
rm -rf "$scratch"
echo "-- all good"
