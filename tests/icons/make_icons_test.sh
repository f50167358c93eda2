#!/usr/bin/env bash
# The shipped icons are what scripts/make-icons draws, pixel for pixel, and the check names an
# icon that differs or is missing.
set -euo pipefail
root="$1"
gen="$root/scripts/make-icons"
python3 "$gen" --check
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The same bytes as the shipped file, from a fresh run.
python3 "$gen" --out "$tmp/a" --only coin lock home
cmp "$tmp/a/coin.png" "$root/content/sprites/coin.png"
# A picture drawn over another's pixels, one file gone: both named, and the check fails.
cp "$tmp/a/lock.png" "$tmp/a/coin.png"
rm "$tmp/a/home.png"
if python3 "$gen" --check --out "$tmp/a" --only coin lock home 2> "$tmp/err"; then
  echo "the check passed over a changed and a missing icon"; exit 1
fi
grep -q "coin.png differs" "$tmp/err"
grep -q "home.png differs" "$tmp/err"
[ "$(wc -l < "$tmp/err")" -eq 2 ]
echo "make-icons: ok"
