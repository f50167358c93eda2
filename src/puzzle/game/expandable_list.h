#pragma once
// A vertical list control over a list of items: one entry per item, made from an entry template
// under a container inside a scroll view. Entries are told their item when made (Initialize)
// and whenever they show it (Setup).

#include <functional>
#include <vector>

#include "engine/component.h"

namespace eng {
class GameObject;
class ScrollRect;
}  // namespace eng

template <class Item>
class ExpandableListItem : public eng::Behaviour {
 public:
  virtual void Initialize(Item& item) = 0;
  virtual void Setup(Item& item, bool expanded) = 0;
  virtual void Collapsed() {}
  virtual void Removed() {}
};

template <class Item>
class ExpandableListHandler {
 public:
  using Entry = ExpandableListItem<Item>;
  ExpandableListHandler(std::vector<Item>* items,
                        std::function<Entry*(eng::GameObject*)> entryTemplate,
                        eng::GameObject* container, eng::ScrollRect* scroll, float expandDuration)
      : items_(items),
        template_(std::move(entryTemplate)),
        container_(container),
        scroll_(scroll),
        expandDuration_(expandDuration) {}

  // Fills the list: one entry per item.
  void Setup() {
    entries_.clear();
    if (!items_ || !template_) return;
    for (Item& item : *items_) {
      Entry* e = template_(container_);
      if (!e) continue;
      e->Initialize(item);
      e->Setup(item, false);
      entries_.push_back(e);
    }
  }
  // Sets up the shown entries again.
  void Refresh() {
    for (size_t i = 0; i < entries_.size() && items_ && i < items_->size(); ++i)
      entries_[i]->Setup((*items_)[i], false);
  }
  const std::vector<Entry*>& entries() const { return entries_; }
  eng::ScrollRect* scroll() const { return scroll_; }
  float expandDuration() const { return expandDuration_; }

 private:
  std::vector<Item>* items_;
  std::function<Entry*(eng::GameObject*)> template_;
  eng::GameObject* container_;
  eng::ScrollRect* scroll_;
  float expandDuration_;
  std::vector<Entry*> entries_;
};
