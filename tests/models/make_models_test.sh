#!/usr/bin/env bash
# The shipped models are what scripts/make-models makes, byte for byte, and the check names a
# model that differs or is missing.
set -euo pipefail
root="$1"
gen="$root/scripts/make-models"
python3 "$gen" --check
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Twice into fresh folders: the same bytes every time.
python3 "$gen" --out "$tmp/a"
python3 "$gen" --out "$tmp/b"
diff -r "$tmp/a" "$tmp/b"
cmp "$tmp/a/cmero.gltf" "$root/content/models/cmero.gltf"
# One byte changed, one file gone: both named, and the check fails.
printf 'x' >> "$tmp/a/la_ferrari.gltf"
rm "$tmp/a/crane_truck.gltf"
if python3 "$gen" --check --out "$tmp/a" 2> "$tmp/err"; then
  echo "the check passed over a changed and a missing model"; exit 1
fi
grep -q "la_ferrari.gltf differs" "$tmp/err"
grep -q "crane_truck.gltf differs" "$tmp/err"
[ "$(wc -l < "$tmp/err")" -eq 2 ]
echo "make-models: ok"
