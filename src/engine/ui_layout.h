#pragma once
// Screens, HUDs and popups as layout files (content/ui/*.json): a widget tree with names,
// anchors, colours, texts and operation names, plus templates for what the game makes per entry
// at run time (list entries, blocks, board cells). A file is read and checked completely before
// anything is built; a bad file is refused with the file name and the JSON path of the field
// ("content/ui/puzzle.json: /children/3/color: bad colour \"#12\""), and the scene shows an
// error panel instead. The format is described in README.md ("UI layout files").
//
// Names are unique among siblings (game code looks a name up under a known ancestor, so the same
// name may appear in different branches: every popup has its "Panel" and "Title"). Unknown keys
// are refused, so that a misspelt key does not silently do nothing; keys that start with "_" are
// comments.

#include <glm/glm.hpp>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/game_object.h"
#include "engine/ui.h"

namespace eng {

// One checked widget of a layout, with every value resolved (defaults, palette colours,
// template uses).
struct LayoutNode {
  enum class Type {
    Node,
    Panel,
    Image,
    Text,
    Button,
    Toggle,
    Slider,
    Scroll,
    Canvas,
    HoldButton,
    Wheel
  };
  Type type = Type::Panel;
  std::string name;
  std::string tag;
  bool active = true;
  // RectTransform (every type but Node).
  glm::vec2 anchorMin{0.5f}, anchorMax{0.5f}, pivot{0.5f}, pos{0.0f}, size{100.0f};
  // Image (image, button, toggle, slider) or Text (text).
  glm::vec4 color{1.0f};
  bool raycast = true;
  std::string sprite;
  float radius = 0.0f;
  Image::Type imageType = Image::Type::Simple;
  Image::FillMethod fillMethod = Image::FillMethod::Horizontal;
  float fillAmount = 1.0f;
  std::string text;
  float fontSize = 40.0f;
  Text::Align align = Text::Align::Center;
  bool bold = false;
  // Button, toggle, slider.
  std::string op;          // a button's operation (its name when not given)
  bool isDefault = false;  // a button Enter presses on its popup
  bool interactable = true;
  bool isOn = false;
  float minValue = 0.0f, maxValue = 1.0f, value = 0.0f;
  bool wholeNumbers = false;
  Slider::Direction direction = Slider::Direction::LeftToRight;
  // Scroll view.
  bool horizontal = false, vertical = true;
  std::string content;  // the name of the scrolled descendant
  // Canvas.
  int sortingOrder = 0;
  // Extra components any widget may carry.
  bool hasGroup = false;
  float groupAlpha = 1.0f;
  bool groupInteractable = true, groupBlocks = true;
  enum class Layout { None, Horizontal, Vertical, Grid };
  Layout layout = Layout::None;
  float spacing = 0.0f;
  glm::vec4 padding{0.0f};
  glm::vec2 childAlignment{0.0f, 1.0f};
  bool controlChildSize = false;
  glm::vec2 cellSize{100.0f}, cellSpacing{0.0f};
  int columns = 0;
  bool hasFit = false, fitWidth = false, fitHeight = true;
  // An ad's stand-in ("banner" or "rect"): placed clear of what can be pressed.
  bool hasAdSlot = false;
  AdSlot::Kind adSlot = AdSlot::Kind::Rect;

  std::vector<LayoutNode> children;
};

class UiLayout {
 public:
  // Reads and checks a layout file. Null with `error` set ("FILE: /path: what") when refused.
  static std::shared_ptr<const UiLayout> Load(const std::string& file, std::string* error);
  // The same for a text; `file` names it in messages.
  static std::shared_ptr<const UiLayout> Parse(std::string_view text, const std::string& file,
                                               std::string* error);

  // Builds the root widget tree under `parent` (null: at the root of the scene being built).
  GameObject* Build(GameObject* parent) const;
  // Builds template `name` under `parent`; null (and an error in the log) for an unknown name.
  GameObject* Instantiate(std::string_view name, GameObject* parent) const;
  const LayoutNode* Template(std::string_view name) const;
  // What a scene's code reaches for, checked on the file before anything is built: every
  // widget (a name or an "A/B" path under the root) and every template ("Block", or "Block/Image"
  // for a widget inside it). Returns an empty string, or "FILE: no widget \"NAME\" ..." for the
  // first one missing, so that a layout which lost one is refused as a bad file is.
  std::string Require(std::initializer_list<std::string_view> widgets,
                      std::initializer_list<std::string_view> templates = {}) const;
  const LayoutNode& root() const { return root_; }
  const std::string& file() const { return file_; }

 private:
  std::string file_;
  LayoutNode root_;
  std::unordered_map<std::string, LayoutNode> templates_;
};

// Where layout files are read from: `<content>/ui` unless a test or a designer set another dir.
// Process-wide (not reset by a fresh run), like the screen size. Empty restores the default.
void SetUiLayoutDir(std::string dir);
const std::string& UiLayoutDir();
// UiLayoutDir()/`name`.json
std::string UiLayoutPath(std::string_view name);
// Reads the named layout from the layout dir; on a refusal fills `error`.
std::shared_ptr<const UiLayout> LoadUiLayout(std::string_view name, std::string* error);

// Builds the active scene again, so that its layouts are read from disk anew (the window's F5:
// a designer sees an edited file at once). The store and everything that lives across loads
// stay as they are. Returns an empty string, or what went wrong.
std::string ReloadActiveScene();

// A visible panel that says a layout was refused: a canvas ("LayoutError") with the message in
// the text "LayoutErrorText", and the message in the log. It takes no pointer hits, so what lies
// below it still plays.
GameObject* BuildLayoutErrorPanel(GameObject* parent, const std::string& message,
                                  int sortingOrder = 0);

// The descendant named `name` under `root` (depth first, inactive ones too); "A/B" names a B
// under an A. Null when there is none.
GameObject* FindWidget(const GameObject* root, std::string_view name);
template <class T>
T* FindWidget(const GameObject* root, std::string_view name) {
  GameObject* go = FindWidget(root, name);
  return go ? go->GetComponent<T>() : nullptr;
}

// Binds the buttons of a built tree to functions by their operation names. An operation
// "Name:arg" goes to a binding of the whole name, else to an argument binding of "Name". A
// button whose operation has no binding is reported once per operation name.
class OpBinder {
 public:
  explicit OpBinder(std::string file) : file_(std::move(file)) {}
  OpBinder& Bind(std::string op, std::function<void()> fn);
  OpBinder& BindArg(std::string op, std::function<void(const std::string& arg)> fn);
  // Adds a listener (named after the operation) to every button under and at `root` whose
  // operation is bound. Returns the operations that have no binding (each once); a button that
  // already has a listener of its operation's name is left as it is.
  std::vector<std::string> Apply(GameObject* root);

 private:
  std::string file_;
  std::unordered_map<std::string, std::function<void()>> plain_;
  std::unordered_map<std::string, std::function<void(const std::string&)>> withArg_;
};

}  // namespace eng
