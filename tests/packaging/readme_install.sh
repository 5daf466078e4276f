#!/bin/sh
# The README's install lines stay pastable: they install the packages
# scripts/lib.sh knows the build needs, no more and no fewer.
#   readme_install.sh SOURCE_TREE
set -eu
tree=$1
wanted=$(sed -n 's/^PACKAGES=(\(.*\))$/\1/p' "$tree/scripts/lib.sh" | tr ' ' '\n' | sort)
given=$(sed -n 's/^as_root apt-get install -y \(build-essential .*\)$/\1/p' "$tree/README.md" | tr ' ' '\n' | sort)
[ -n "$wanted" ] || { echo "no PACKAGES=(...) line in scripts/lib.sh"; exit 1; }
if [ "$wanted" != "$given" ]; then
  echo "README's apt-get line installs:"; echo "$given" | tr '\n' ' '; echo
  echo "scripts/lib.sh's PACKAGES:"; echo "$wanted" | tr '\n' ' '; echo
  exit 1
fi
echo "README installs what scripts/lib.sh builds with"
