#!/bin/sh
# The layers depend one way: the engine on nothing of ours, the core on the
# engine alone. A quoted include that reaches up into a front-end, the system
# seam's implementations or the crypto library breaks that, so this fails on it.
# Usage: check_layers.sh SOURCE_ROOT
root=${1:?source root}
status=0
check() {  # folder, pattern of the folders it may include from
  for f in "$root/$1"/*.h "$root/$1"/*.cpp "$root/$1"/*/*.h "$root/$1"/*/*.cpp; do
    [ -f "$f" ] || continue
    bad=$(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$f" | grep -vE "#[[:space:]]*include[[:space:]]*\"($2)/" || true)
    if [ -n "$bad" ]; then
      printf '%s includes beyond its layer:\n%s\n' "${f#"$root"/}" "$bad"
      status=1
    fi
  done
}
check cipher 'cipher'
check core 'cipher|core'
exit $status
