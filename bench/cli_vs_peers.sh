#!/usr/bin/env bash
# lumetra-cli against what a user would pick instead, whole processes, one run:
#   bench/cli_vs_peers.sh [build-dir]
set -euo pipefail
# The peers and the timing tools come from apt when missing (through sudo when not root).
source "$(dirname "$0")/../scripts/lib.sh"
install_missing hyperfine gnupg openssl time python3
BUILD=${1:-$BUILD}
CLI="$BUILD/cli/lumetra-cli"
if [ ! -x "$CLI" ]; then
  echo "No $CLI: build it first (cmake --build $BUILD --target lumetra-cli)" >&2
  exit 1
fi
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
"$CLI" encrypt --code-file "$WORK/code.txt" -o "$WORK/digits.txt" "$WORK/text.txt"
gpg --batch --yes --quiet --pinentry-mode loopback --passphrase-file "$WORK/code.txt" --symmetric --armor \
  -o "$WORK/text.asc" "$WORK/text.txt"
openssl enc -aes-256-cbc -pbkdf2 -a -pass file:"$WORK/code.txt" -in "$WORK/text.txt" -out "$WORK/text.ssl"
ls -l "$WORK"

hyperfine --warmup 1 --runs 7 --export-markdown "$WORK/result.md" \
  -n lumetra-encrypt "$CLI encrypt --code-file $WORK/code.txt $WORK/text.txt > /dev/null" \
  -n lumetra-decrypt "$CLI decrypt --code-file $WORK/code.txt $WORK/digits.txt > /dev/null" \
  -n gpg-encrypt "gpg --batch --quiet --pinentry-mode loopback --passphrase-file $WORK/code.txt --symmetric --armor -o - $WORK/text.txt > /dev/null" \
  -n gpg-decrypt "gpg --batch --quiet --pinentry-mode loopback --passphrase-file $WORK/code.txt --decrypt $WORK/text.asc > /dev/null" \
  -n openssl-encrypt "openssl enc -aes-256-cbc -pbkdf2 -a -pass file:$WORK/code.txt -in $WORK/text.txt > /dev/null" \
  -n openssl-decrypt "openssl enc -d -aes-256-cbc -pbkdf2 -a -pass file:$WORK/code.txt -in $WORK/text.ssl > /dev/null"
cat "$WORK/result.md"
for cmd in encrypt decrypt; do
  in="$WORK/text.txt"; [ $cmd = decrypt ] && in="$WORK/digits.txt"
  /usr/bin/time -f "lumetra-$cmd peak RSS: %M KB" "$CLI" $cmd --code-file "$WORK/code.txt" "$in" > /dev/null
done
