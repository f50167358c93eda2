#!/usr/bin/env bash
# The shipped models (the vehicles and the world's props) are what scripts/make-models makes,
# byte for byte, and the check names a model that differs or is missing.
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
cmp "$tmp/a/props/crane_hook.gltf" "$root/content/models/props/crane_hook.gltf"
# Every parameter file makes its model.
for p in "$root"/content/models/props/*.json; do
  [ -f "$tmp/a/props/$(basename "$p" .json).gltf" ] || { echo "no model for $p"; exit 1; }
done
# One byte changed, one file gone, a prop changed: each named, and the check fails.
printf 'x' >> "$tmp/a/la_ferrari.gltf"
rm "$tmp/a/crane_truck.gltf"
printf 'x' >> "$tmp/a/props/cone.gltf"
if python3 "$gen" --check --out "$tmp/a" 2> "$tmp/err"; then
  echo "the check passed over a changed and a missing model"; exit 1
fi
grep -q "la_ferrari.gltf differs" "$tmp/err"
grep -q "crane_truck.gltf differs" "$tmp/err"
grep -q "props/cone.gltf differs" "$tmp/err"
[ "$(wc -l < "$tmp/err")" -eq 3 ]
# A parameter file of an unknown kind is named.
cp -r "$root/content/models/props" "$tmp/props"
echo '{"kind": "spaceship", "colours": {}}' > "$tmp/props/rocket.json"
if python3 "$gen" --check --props "$tmp/props" 2> "$tmp/err"; then
  echo "the check passed over an unknown kind"; exit 1
fi
grep -q 'rocket.json: unknown kind "spaceship"' "$tmp/err"
echo "make-models: ok"
