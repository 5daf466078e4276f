#!/bin/sh
# The silent-damage range that the README and lumetra-cli(1) quote is the one
# bench/silent_damage measures now, and Lumetra(1) quotes none of its own:
# one range, said where the measurement is described.
#   damage_figures.sh SILENT_DAMAGE SOURCE_TREE
set -eu
tool=$1 tree=$2
range=$("$tool" | sed -n 's/^range over all texts and changes: \([0-9]*\) to \([0-9]*\) of 128$/\1 \2/p')
[ -n "$range" ] || { echo "silent_damage printed no range"; exit 1; }
set -- $range
low=$1 high=$2
# Lines joined and spaces squeezed: the quotes may wrap anywhere.
flat() { tr '\n' ' ' <"$1" | tr -s ' '; }
status=0
flat "$tree/packaging/lumetra-cli.1" | grep -q "changes spread evenly over a digit text, $low to $high (" ||
  { echo "lumetra-cli.1 does not quote $low to $high"; status=1; }
flat "$tree/README.md" | grep -q "between $low and $high of the 128 changes" ||
  { echo "README.md does not quote between $low and $high"; status=1; }
if flat "$tree/packaging/Lumetra.1" | grep -q "of 128"; then
  echo "Lumetra.1 quotes a figure of its own"; status=1
fi
[ $status -eq 0 ] && echo "both quote $low to $high"
exit $status
