#!/usr/bin/env bash
# scripts/check-layering on the real tree (it must pass) and on copies of it with one include
# planted against the layer order (it must fail and name the file and the line), or one the
# order allows (it must still pass).
#
# Usage: check_layering_test.sh REPO_DIR
set -uo pipefail
repo=${1:?usage: check_layering_test.sh REPO_DIR}
check="$repo/scripts/check-layering"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

out=$(bash "$check" "$repo/src" 2>&1)
rc=$?
[ $rc -eq 0 ] || fail "the real tree: exit $rc, expected 0: $out"

# Copies the tree and plants `text` as line 2 of `file` (a path under src/, made if missing).
# Prints the checker's output; its exit code goes to the file rc.
plant() {
  local file=$1 text=$2
  rm -rf "$tmp/src"
  # -L: a copy of the files even when src is a link, so a plant never reaches the real tree.
  cp -rL "$repo/src" "$tmp/src"
  if [ -L "$tmp/src" ] || [ ! -d "$tmp/src" ]; then
    echo "cannot copy $repo/src"
    exit 2
  fi
  mkdir -p "$(dirname "$tmp/src/$file")"
  [ -f "$tmp/src/$file" ] || echo "// planted" >"$tmp/src/$file"
  sed -i "1a $text" "$tmp/src/$file"
  bash "$check" "$tmp/src" >"$tmp/out" 2>&1
  echo $? >"$tmp/rc"
}

# file | planted line | what the report must say (empty: the include is allowed)
while IFS='|' read -r file text says; do
  [ -z "$file" ] && continue
  plant "$file" "$text"
  rc=$(cat "$tmp/rc")
  if [ -z "$says" ]; then
    [ "$rc" -eq 0 ] || fail "$file + $text: exit $rc, expected 0: $(cat "$tmp/out")"
  else
    [ "$rc" -eq 1 ] || fail "$file + $text: exit $rc, expected 1: $(cat "$tmp/out")"
    grep -qF -- "$says" "$tmp/out" || fail "$file + $text: no '$says' in: $(cat "$tmp/out")"
  fi
done <<'CASES'
engine/ui.cpp|#include "app/game_app.h"|engine/ui.cpp:2: includes app/game_app.h (app is above engine)
engine/physics.h|#include <app/wiring.h>|engine/physics.h:2: includes app/wiring.h (app is above engine)
platform/settings.cpp|#include "state/selection.h"|platform/settings.cpp:2: includes state/selection.h (state is above platform)
state/selection.cpp|#include "services/fb_analytics.h"|state/selection.cpp:2: includes services/fb_analytics.h (services is above state)
services/admob.cpp|#include "puzzle/game/timer.h"|services/admob.cpp:2: includes puzzle/game/timer.h (puzzle/game is above services)
puzzle/game/timer.cpp|#include "extras/sound_on_off.h"|puzzle/game/timer.cpp:2: includes extras/sound_on_off.h (extras is another game folder than puzzle/game)
puzzle/game/timer.cpp|#include "scenes/scene_list.h"|puzzle/game/timer.cpp:2: includes scenes/scene_list.h (scenes is above puzzle/game)
scenes/demo_scene.cpp|#include "app/play/play_api.h"|scenes/demo_scene.cpp:2: includes app/play/play_api.h (app is above scenes)
app/main.cpp|#include "tools/puzzle/main.cpp"|app/main.cpp:2: includes tools/puzzle/main.cpp (tools is above app)
puzzle/model/board.cpp|#include "engine/log.h"|puzzle/model/board.cpp:2: includes engine/log.h (puzzle/model includes only itself and util)
driving/model/rules.cpp|#include "engine/log.h"|driving/model/rules.cpp:2: includes engine/log.h (driving/model includes only itself and util)
util/json_read.cpp|#include "puzzle/model/board.h"|util/json_read.cpp:2: includes puzzle/model/board.h (util includes only util)
engine/ui.cpp|#include "../app/game_app.h"|engine/ui.cpp:2: includes ../app/game_app.h (write includes from src/)
scenes/demo_scene.cpp|#include <SDL.h>|scenes/demo_scene.cpp:2:#include <SDL.h>
newfolder/thing.cpp|#include "engine/log.h"|newfolder/thing.cpp:1: is in no layer
scenes/demo_scene.cpp|#include "puzzle/game/timer.h"|
puzzle/game/timer.cpp|#include "puzzle/model/board.h"|
puzzle/model/board.cpp|#include "util/json_read.h"|
driving/model/rules.cpp|#include "util/json_read.h"|
app/main.cpp|#include "scenes/scene_list.h"|
engine/ui.cpp|#include "ui_internal.h"|
app/desktop/desktop.cpp|#include <SDL.h>|
CASES

if [ $failures -gt 0 ]; then
  echo "$failures case(s) failed"
  exit 1
fi
echo "check-layering test: ok"
