#!/bin/sh
# The Debian package as a school's computer gets it: built from this build tree with cpack,
# checked by lintian (no error), then installed with apt into a throwaway Debian root made by
# mmdebstrap from the host's own Debian sources, used there (in_root.sh) and removed again.
#
#   package_test.sh BUILD_DIR
#
# The root's downloaded packages are kept in BUILD_DIR/tests/packaging/apt-cache, so that a
# second run downloads little.
set -eu

build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/zachet-package-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
cache="$build/tests/packaging/apt-cache"
mkdir -p "$cache"

step() { printf '== %s\n' "$*"; }
fail() { printf 'package test: %s\n' "$*" >&2; exit 1; }

for tool in cpack dpkg-deb dpkg-shlibdeps lintian mmdebstrap; do
  command -v "$tool" >/dev/null || fail "$tool is missing ('./run.sh check' installs it)"
done

step "building the package"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/cpack" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack failed"; }
set -- "$work"/cpack/zachet_*_amd64.deb
[ $# -eq 1 ] && [ -f "$1" ] || fail "cpack made no zachet_VERSION_amd64.deb: $*"
deb=$1
dpkg-deb --info "$deb"

step "lintian"
lintian --fail-on error "$deb" || fail "lintian reports an error"

sources=
for f in /etc/apt/sources.list.d/debian.sources /etc/apt/sources.list; do
  if [ -s "$f" ]; then sources=$f; break; fi
done
[ -n "$sources" ] || fail "no Debian sources found in /etc/apt for the throwaway root"
suite=$(. /etc/os-release && echo "$VERSION_CODENAME")

mkdir -p "$work/in"
cp "$deb" "$work/in/zachet.deb"
cp "$here/in_root.sh" "$work/in/"

# The root (about 500 MB) is unpacked into memory when the machine has memory to spare: on
# disk, dpkg's unpacking and the removal of the root take most of the test's time. A tmpfs
# tells its size limit, not the memory free, so both are asked.
roottmp=${TMPDIR:-/tmp}
shm_free=$(df -Pk /dev/shm 2>/dev/null | awk 'NR == 2 { print $4 }')
mem_free=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo)
if [ -w /dev/shm ] && [ "${shm_free:-0}" -gt 2000000 ] && [ "${mem_free:-0}" -gt 4000000 ]; then
  roottmp=/dev/shm
fi

step "installing, using and removing it in a throwaway $suite root"
TMPDIR=$roottmp mmdebstrap --variant=apt --skip=essential/unlink --dpkgopt=force-unsafe-io \
  --setup-hook='mkdir -p "$1"/var/cache/apt/archives/' \
  --setup-hook="sync-in $cache /var/cache/apt/archives/" \
  --customize-hook="copy-in $work/in /tmp" \
  --customize-hook='chroot "$1" sh /tmp/in/in_root.sh /tmp/in/zachet.deb' \
  --customize-hook="sync-out /var/cache/apt/archives $cache" \
  "$suite" /dev/null "$sources"
step "passed"
