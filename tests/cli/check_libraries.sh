#!/bin/sh
# lumetra-cli runs on the C++ runtime alone: no toolkit library may be
# loaded (a server has none installed, and each one costs start-up time and
# address space). Lists what the program needs and refuses anything else.
set -eu
needed=$(readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
[ -n "$needed" ] || { echo "no NEEDED entries read from $1" >&2; exit 1; }
status=0
for library in $needed; do
  case $library in
    libstdc++.so.* | libgcc_s.so.* | libc.so.* | libm.so.* | ld-linux*) ;;
    # The strong format's Argon2id and AES-GCM (libgcrypt20, which every
    # Debian system has installed: apt and gnupg need it).
    libgcrypt.so.20 | libgpg-error.so.0) ;;
    # A sanitizer build carries the sanitizers' runtimes.
    libasan.so.* | libubsan.so.*) ;;
    *) echo "$1 needs $library" >&2; status=1 ;;
  esac
done
exit $status
