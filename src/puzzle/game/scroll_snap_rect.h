#pragma once
// A horizontally paged scroll view that snaps to whole pages. Page slots lie side by side in
// the content, each as wide as the view; page views are moved into slots with AddParent.

#include <functional>
#include <vector>

#include "engine/component.h"

namespace eng {
class GameObject;
class RectTransform;
class ScrollRect;
}  // namespace eng

class ScrollSnapRect : public eng::Behaviour {
 public:
  eng::RectTransform* content = nullptr;
  eng::ScrollRect* scroll = nullptr;  // the dragging, when the view has one
  int currentPage = 0;
  int totalPage = 0;
  std::vector<eng::GameObject*> slots;        // one per page
  std::vector<eng::GameObject*> dataObjects;  // the view held by each slot, or null

  void Initialized(int pageCount);
  void SetPage(int page);
  // Moves to a page as a swipe does, running the page-change actions when the page changes.
  void ChangePage(int page);
  void NextPage() { ChangePage(currentPage + 1); }
  void PreviousPage() { ChangePage(currentPage - 1); }
  void AddParent(eng::GameObject* view, int slot);
  void AddAction(std::function<void()> action) { actions_.push_back(std::move(action)); }
  // The slot that holds `view`, or -1.
  int SlotOf(const eng::GameObject* view) const;
  float PageWidth() const;

 protected:
  void LateUpdate() override;

 private:
  void PlaceContent();
  std::vector<std::function<void()>> actions_;
};
