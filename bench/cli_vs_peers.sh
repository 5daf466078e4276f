#!/usr/bin/env bash
# lumetra-cli against what a user would pick instead, whole processes, all in
# one run so that the figures share the machine's state:
#   bench/cli_vs_peers.sh [build-dir] [--baseline REV] [label=other-lumetra-cli ...]
# --baseline builds lumetra-cli at git revision REV (a worktree and a build
# folder kept in build-dir/baseline-REV for the next run) and runs it beside
# this build under the label "baseline"; other builds join under their label.
#
# Two texts: 10 MB of mixed Latin and Cyrillic words, and the longest text
# lumetra encrypts (12,000,000 UTF-16 units). Each case runs with every core
# the machine has and on two (taskset -c 0,1). Prints the machine (model,
# cores, load average before and after) and one table per text: median wall
# time (hyperfine), the ratio to age in the same direction with the same
# cores, and the peak resident memory (/usr/bin/time -f %M, median) per input
# byte (per digit to decrypt). gpg and openssl join the 10 MB text on every core.
set -euo pipefail
# The peers and the timing tools come from apt when missing (through sudo when not root).
source "$(dirname "$0")/../scripts/lib.sh"
install_missing hyperfine age gnupg openssl time python3 util-linux
BUILD_DIR=$BUILD
if [ $# -gt 0 ] && [[ $1 != --* && $1 != *=* ]]; then
  BUILD_DIR=$1
  shift
fi
BASELINE=
OTHERS=()
while [ $# -gt 0 ]; do
  case $1 in
    --baseline) BASELINE=$2; shift 2 ;;
    --baseline=*) BASELINE=${1#*=}; shift ;;
    *=*) OTHERS+=("$1"); shift ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
done
CLI="$BUILD_DIR/cli/lumetra-cli"
if [ ! -x "$CLI" ]; then
  echo "No $CLI: build it first (cmake --build $BUILD_DIR --target lumetra-cli)" >&2
  exit 1
fi
RUNS=${RUNS:-9}
WORK=$(mktemp -d)
# gpg keeps its state in a home of its own for the run: the user's keyrings
# and agent are never touched, and nothing is left behind.
export GNUPGHOME="$WORK/gnupg"
mkdir -m 700 "$GNUPGHOME"
cleanup() {
  gpgconf --kill all >/dev/null 2>&1 || true
  rm -rf "$WORK"
}
trap cleanup EXIT

if [ -n "$BASELINE" ]; then
  rev=$(git -C "$ROOT" rev-parse --short "$BASELINE")
  tree="$BUILD_DIR/baseline-$rev"
  if [ ! -x "$tree/build/cli/lumetra-cli" ]; then
    echo "Building the baseline $rev in $tree ..." >&2
    [ -d "$tree/src" ] || git -C "$ROOT" worktree add --detach -f "$tree/src" "$rev" >/dev/null
    cmake -S "$tree/src" -B "$tree/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$tree/build" --target lumetra-cli -j "${JOBS:-4}" >/dev/null
  fi
  OTHERS=("baseline=$tree/build/cli/lumetra-cli" "${OTHERS[@]}")
fi

cores=$(nproc)
model=$(lscpu | sed -n 's/^Model name: *//p' | head -1)
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

# 10 MB of mixed Latin and Cyrillic words, and the longest text: the same
# words up to 12,000,000 units once every LF is read as CR LF.
python3 - "$WORK" <<'PY'
import random, sys
work = sys.argv[1]
random.seed(7)
words = "шифр code текст digit ключ window письмо secret строка letter".split()
out, size = [], 0
while size < 10_000_000:
    w = random.choice(words) + (" " if random.random() < 0.9 else "\n")
    out.append(w); size += len(w.encode())
open(f"{work}/text.txt", "w", encoding="utf-8").write("".join(out))
out, units = [], 0
while True:
    w = random.choice(words) + (" " if random.random() < 0.9 else "\n")
    n = len(w) + w.count("\n")
    if units + n > 12_000_000:
        break
    out.append(w); units += n
out.append("x" * (12_000_000 - units))
open(f"{work}/longest.txt", "w", encoding="utf-8").write("".join(out))
PY
printf 'тайный код для сравнения' > "$WORK/code.txt"
age-keygen -o "$WORK/age.key" 2>/dev/null
RECIPIENT=$(age-keygen -y "$WORK/age.key")
W=$WORK
for text in text longest; do
  "$CLI" encrypt --code-file "$W/code.txt" -o "$W/$text.digits" "$W/$text.txt"
  age -a -r "$RECIPIENT" -o "$W/$text.age" "$W/$text.txt"
done
gpg --batch --yes --quiet --pinentry-mode loopback --passphrase-file "$W/code.txt" --symmetric --armor \
  -o "$W/text.asc" "$W/text.txt"
openssl enc -aes-256-cbc -pbkdf2 -a -pass file:"$W/code.txt" -in "$W/text.txt" -out "$W/text.ssl"

# name | input file | command (output to /dev/null)
CASES=()
for text in text longest; do
  for cpus in all two; do
    pin=
    [ $cpus = two ] && pin="taskset -c 0,1 "
    k="$text/$cpus"
    CASES+=(
      "$k/lumetra/encrypt|$W/$text.txt|$pin$CLI encrypt --code-file $W/code.txt $W/$text.txt"
      "$k/lumetra/decrypt|$W/$text.digits|$pin$CLI decrypt --code-file $W/code.txt $W/$text.digits"
      "$k/age/encrypt|$W/$text.txt|${pin}age -a -r $RECIPIENT $W/$text.txt"
      "$k/age/decrypt|$W/$text.age|${pin}age -d -i $W/age.key $W/$text.age"
    )
    for other in "${OTHERS[@]}"; do
      label=${other%%=*} bin=${other#*=}
      CASES+=("$k/$label/encrypt|$W/$text.txt|$pin$bin encrypt --code-file $W/code.txt $W/$text.txt"
        "$k/$label/decrypt|$W/$text.digits|$pin$bin decrypt --code-file $W/code.txt $W/$text.digits")
    done
  done
done
CASES+=(
  "text/all/gpg/encrypt|$W/text.txt|gpg --batch --quiet --pinentry-mode loopback --passphrase-file $W/code.txt --symmetric --armor -o - $W/text.txt"
  "text/all/gpg/decrypt|$W/text.asc|gpg --batch --quiet --pinentry-mode loopback --passphrase-file $W/code.txt --decrypt $W/text.asc"
  "text/all/openssl/encrypt|$W/text.txt|openssl enc -aes-256-cbc -pbkdf2 -a -pass file:$W/code.txt -in $W/text.txt"
  "text/all/openssl/decrypt|$W/text.ssl|openssl enc -d -aes-256-cbc -pbkdf2 -a -pass file:$W/code.txt -in $W/text.ssl"
)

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
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

python3 - "$WORK/times.json" "$WORK/memory.txt" "$model" "$cores" "$load_before" "$load_after" "$RUNS" <<'PY'
import json, statistics, sys
times_file, memory_file, model, cores, before, after, runs = sys.argv[1:]
times = {r["command"]: statistics.median(r["times"]) for r in json.load(open(times_file))["results"]}
peaks, sizes = {}, {}
for line in open(memory_file):
    name, size, kb = line.split()
    peaks.setdefault(name, []).append(int(kb) * 1024)
    sizes[name] = int(size)
print(f"Machine: {model}, {cores} cores; load average {before} before, {after} after; medians of {runs} runs.")
print("Targets for lumetra-cli: encrypt ≤ 1.5× age -a and decrypt ≤ 1× age -d on every core; ≤ 3× and ≤ 1.5× on two.")
titles = {"text": "10 MB text (mixed Latin and Cyrillic words)", "longest": "longest text (12,000,000 units)"}
for text in ("text", "longest"):
    print()
    print(f"{titles[text]}:")
    print()
    print("| cores | program | encrypt | ÷ `age -a` | peak memory, per input byte | decrypt | ÷ `age -d` | peak memory, per digit |")
    print("|---|---|---|---|---|---|---|---|")
    for cpus in ("all", "two"):
        programs = []
        for name in times:
            t, c, program, _ = name.split("/")
            if t == text and c == cpus and program not in programs:
                programs.append(program)
        for program in programs:
            cells = []
            for direction in ("encrypt", "decrypt"):
                name = f"{text}/{cpus}/{program}/{direction}"
                age = times[f"{text}/{cpus}/age/{direction}"]
                peak = statistics.median(peaks[name])
                ratio = "" if program == "age" else f"{times[name] / age:.2f}×"
                cells += [f"{times[name] * 1000:.0f} ms", ratio, f"{peak / 1e6:.1f} MB, {peak / sizes[name]:.2f}"]
            label = cores if cpus == "all" else "2"
            print(f"| {label} | {program} | " + " | ".join(cells) + " |")
PY
