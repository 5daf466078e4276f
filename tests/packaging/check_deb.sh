#!/bin/sh
# The Debian package holds what its manual pages point to: built with cpack
# from the build folder into a temporary folder, then listed and unpacked.
#   check_deb.sh BUILD_FOLDER SOURCE_TREE
set -eu
build=$1 tree=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/*.deb)
dpkg-deb -x "$deb" "$work/root"
status=0
for file in usr/bin/Lumetra usr/bin/lumetra-cli usr/share/man/man1/lumetra-cli.1.gz usr/share/man/man1/Lumetra.1.gz \
  usr/share/doc/lumetra/copyright usr/share/doc/lumetra/check-letters.md; do
  [ -f "$work/root/$file" ] || { echo "the package lacks /$file"; status=1; }
done
cmp -s "$work/root/usr/share/doc/lumetra/check-letters.md" "$tree/docs/check-letters.md" ||
  { echo "/usr/share/doc/lumetra/check-letters.md is not docs/check-letters.md"; status=1; }
# Every file a manual page names under /usr/share is in the package.
for page in "$work"/root/usr/share/man/man1/*.1.gz; do
  for named in $(gzip -dc "$page" | sed 's/\\-/-/g; s/\\f[BIRP]//g' | grep -o '/usr/share/[A-Za-z0-9._/-]*[A-Za-z0-9]'); do
    [ -e "$work/root$named" ] || { echo "$(basename "$page") names $named, which the package lacks"; status=1; }
  done
done
# The README's install lines name the package that is made.
grep -q "apt-get install -y ./build/$(basename "$deb")" "$tree/README.md" ||
  { echo "README.md does not install ./build/$(basename "$deb")"; status=1; }
[ $status -eq 0 ] && echo "$(basename "$deb"): every file in place"
exit $status
