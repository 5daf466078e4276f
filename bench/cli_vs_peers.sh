#!/usr/bin/env bash
# lumetra-cli against what a user would pick instead, whole processes, all in
# one run so that the figures share the machine's state:
#   bench/cli_vs_peers.sh [build-dir [label=other-lumetra-cli ...]]
# (other builds, such as the last release's, join the same run under their label).
# Prints one table: median wall time (hyperfine), the ratio to age, and the
# peak resident memory (/usr/bin/time -f %M, median of the same number of runs)
# with bytes per input byte. Takes about three minutes.
set -euo pipefail
# The peers and the timing tools come from apt when missing (through sudo when not root).
source "$(dirname "$0")/../scripts/lib.sh"
install_missing hyperfine age gnupg openssl time python3
BUILD=${1:-$BUILD}
shift || true
CLI="$BUILD/cli/lumetra-cli"
if [ ! -x "$CLI" ]; then
  echo "No $CLI: build it first (cmake --build $BUILD --target lumetra-cli)" >&2
  exit 1
fi
RUNS=${RUNS:-9}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# 10 MB of mixed Latin and Cyrillic words.
python3 - "$WORK/text.txt" <<'PY'
import random, sys
random.seed(7)
words = "шифр code текст digit ключ window письмо secret строка letter".split()
out, size = [], 0
while size < 10_000_000:
    w = random.choice(words) + (" " if random.random() < 0.9 else "\n")
    out.append(w); size += len(w.encode())
open(sys.argv[1], "w", encoding="utf-8").write("".join(out))
PY
printf 'тайный код для сравнения' > "$WORK/code.txt"
age-keygen -o "$WORK/age.key" 2>/dev/null
RECIPIENT=$(age-keygen -y "$WORK/age.key")
"$CLI" encrypt --code-file "$WORK/code.txt" -o "$WORK/digits.txt" "$WORK/text.txt"
age -a -r "$RECIPIENT" -o "$WORK/text.age" "$WORK/text.txt"
gpg --batch --yes --quiet --pinentry-mode loopback --passphrase-file "$WORK/code.txt" --symmetric --armor \
  -o "$WORK/text.asc" "$WORK/text.txt"
openssl enc -aes-256-cbc -pbkdf2 -a -pass file:"$WORK/code.txt" -in "$WORK/text.txt" -out "$WORK/text.ssl"
ls -l "$WORK"

# name | input file | command (output to /dev/null)
W=$WORK
CASES=(
  "lumetra-encrypt|$W/text.txt|$CLI encrypt --code-file $W/code.txt $W/text.txt"
  "lumetra-decrypt|$W/digits.txt|$CLI decrypt --code-file $W/code.txt $W/digits.txt"
  "age-encrypt|$W/text.txt|age -a -r $RECIPIENT $W/text.txt"
  "age-decrypt|$W/text.age|age -d -i $W/age.key $W/text.age"
  "gpg-encrypt|$W/text.txt|gpg --batch --quiet --pinentry-mode loopback --passphrase-file $W/code.txt --symmetric --armor -o - $W/text.txt"
  "gpg-decrypt|$W/text.asc|gpg --batch --quiet --pinentry-mode loopback --passphrase-file $W/code.txt --decrypt $W/text.asc"
  "openssl-encrypt|$W/text.txt|openssl enc -aes-256-cbc -pbkdf2 -a -pass file:$W/code.txt -in $W/text.txt"
  "openssl-decrypt|$W/text.ssl|openssl enc -d -aes-256-cbc -pbkdf2 -a -pass file:$W/code.txt -in $W/text.ssl"
)

for other in "$@"; do
  label=${other%%=*} bin=${other#*=}
  CASES+=("$label-encrypt|$W/text.txt|$bin encrypt --code-file $W/code.txt $W/text.txt"
    "$label-decrypt|$W/digits.txt|$bin decrypt --code-file $W/code.txt $W/digits.txt")
done

args=()
for c in "${CASES[@]}"; do
  IFS='|' read -r name _ cmd <<<"$c"
  args+=(-n "$name" "$cmd > /dev/null")
done
hyperfine --warmup 1 --runs "$RUNS" --export-json "$WORK/times.json" "${args[@]}" >/dev/null

# Peak memory, interleaved round by round like the timings.
for ((i = 0; i < RUNS; i++)); do
  for c in "${CASES[@]}"; do
    IFS='|' read -r name input cmd <<<"$c"
    # shellcheck disable=SC2086
    /usr/bin/time -a -o "$WORK/memory.txt" -f "$name $(stat -c %s "$input") %M" $cmd >/dev/null
  done
done

python3 - "$WORK/times.json" "$WORK/memory.txt" <<'PY'
import json, statistics, sys
times = {r["command"]: statistics.median(r["times"]) for r in json.load(open(sys.argv[1]))["results"]}
peaks, sizes = {}, {}
for line in open(sys.argv[2]):
    name, size, kb = line.split()
    peaks.setdefault(name, []).append(int(kb) * 1024)
    sizes[name] = int(size)
print("| command | median time | ÷ age (same direction) | peak memory (median) | bytes per input byte |")
print("|---|---|---|---|---|")
for name, t in times.items():
    age = times["age-" + name.split("-")[-1]]
    peak = statistics.median(peaks[name])
    print(f"| {name} | {t * 1000:.0f} ms | {t / age:.1f}× | {peak / 1e6:.1f} MB | {peak / sizes[name]:.2f} |")
PY
