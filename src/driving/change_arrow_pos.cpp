/*
 * Start passes the minimap item's target, or null without an item, to one optional hook; the other
 * is tested after the delay.
 */
#include "driving/change_arrow_pos.h"

#include "engine/game_object.h"
#include "platform/minimap.h"

namespace driving {

void ChangeArrowPos::Start() {
  auto* item = GetComponent<platform::MinimapItem>();
  if (setArrowChangePos) setArrowChangePos(item ? item->target.get() : nullptr);
  Invoke("checkingCurrentCarforarrow", kCheckDelay, [] {
    if (checkingCurrentCarforarrow) checkingCurrentCarforarrow();
  });
}

}  // namespace driving
