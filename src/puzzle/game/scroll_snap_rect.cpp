/*
 * Lays pages side by side in a content strip and shows one by shifting the strip left. Initialized
 * builds a slot per page and must come first; AddParent then puts views into slots, with
 * dataObjects recording which view each slot holds. When the strip is left between pages,
 * LateUpdate snaps it to one and the listeners hear of a changed page.
 */
#include "puzzle/game/scroll_snap_rect.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/game_object.h"
#include "engine/input.h"
#include "engine/ui.h"

float ScrollSnapRect::PageWidth() const {
  auto* rt = GetComponent<eng::RectTransform>();
  return rt ? rt->RectSize().x : 0.0f;
}

void ScrollSnapRect::Initialized(int pageCount) {
  // The inner loop walks a copy of the children because SetParent changes the list itself.
  for (eng::GameObject* s : slots) {
    // Views belong to the level screen: take them out before the slot goes.
    for (eng::GameObject* ch : std::vector<eng::GameObject*>(s->children()))
      ch->SetParent(gameObject(), false);
    eng::GameObject::Destroy(s);
  }
  slots.clear();
  dataObjects.clear();
  totalPage = std::max(0, pageCount);
  currentPage = 0;
  if (!content) return;
  // Page sizes are fixed by the width at this call: with w = 720 and three pages the content is
  // 2160 wide and page 2 starts at 1440.
  const float w = PageWidth();
  auto* self = GetComponent<eng::RectTransform>();
  const float h = self ? self->RectSize().y : 0.0f;
  content->anchorMin = content->anchorMax = {0.0f, 0.0f};
  content->pivot = {0.0f, 0.0f};
  content->sizeDelta = {w * static_cast<float>(std::max(1, totalPage)), h};
  for (int i = 0; i < totalPage; ++i) {
    auto* slot = eng::GameObject::Create("Page_" + std::to_string(i), content->gameObject());
    auto* rt = slot->AddComponent<eng::RectTransform>();
    rt->anchorMin = rt->anchorMax = {0.0f, 0.0f};
    rt->pivot = {0.0f, 0.0f};
    rt->sizeDelta = {w, h};
    rt->anchoredPosition = {w * static_cast<float>(i), 0.0f};
    slots.push_back(slot);
    dataObjects.push_back(nullptr);
  }
  PlaceContent();
}

void ScrollSnapRect::PlaceContent() {
  if (content) content->anchoredPosition = {-PageWidth() * static_cast<float>(currentPage), 0.0f};
}

// Clamps a page out of range and tells no listener; ChangePage does that, and only when the page
// really changes.
void ScrollSnapRect::SetPage(int page) {
  currentPage = totalPage > 0 ? std::clamp(page, 0, totalPage - 1) : 0;
  PlaceContent();
}

void ScrollSnapRect::ChangePage(int page) {
  int before = currentPage;
  SetPage(page);
  if (currentPage == before) return;
  // A copy, so that a listener may alter actions_ while they run.
  auto run = actions_;
  for (auto& a : run)
    if (a) a();
}

void ScrollSnapRect::AddParent(eng::GameObject* view, int slot) {
  if (!view) return;
  int old = SlotOf(view);
  // Freeing the old slot keeps a view from being recorded in two pages.
  if (old >= 0) dataObjects[old] = nullptr;
  if (slot < 0 || slot >= static_cast<int>(slots.size())) {
    // No such page: the view waits, hidden, outside the pages.
    view->SetParent(gameObject(), false);
    view->SetActive(false);
    return;
  }
  view->SetParent(slots[slot], false);
  view->SetActive(true);
  if (auto* rt = view->GetComponent<eng::RectTransform>()) rt->anchoredPosition = {0.0f, 0.0f};
  dataObjects[slot] = view;
}

int ScrollSnapRect::SlotOf(const eng::GameObject* view) const {
  for (size_t i = 0; i < dataObjects.size(); ++i)
    if (dataObjects[i] == view) return static_cast<int>(i);
  return -1;
}

void ScrollSnapRect::LateUpdate() {
  // Once the pointer is up, a content that a swipe (or a tap that brought an entry into view)
  // left between pages settles on the nearest page.
  if (!content || eng::Input::pointerDown(0) || (scroll && scroll->WheelActive())) return;
  const float w = PageWidth();
  if (w <= 0.0f || totalPage <= 0) return;
  const float at = -content->anchoredPosition.x;
  if (std::fabs(at - w * static_cast<float>(currentPage)) < 0.5f) return;
  // With w = 720, content left at 1000 rounds from 1.39 to page 1, and at 1100 from 1.53 to page
  // 2.
  ChangePage(static_cast<int>(std::lround(at / w)));
  // Listeners run by ChangePage may have moved the content, so it is placed once more.
  PlaceContent();
}
