// Layout files: the check (JSON to LayoutNode, refusing at the first fault with its JSON path),
// the build (LayoutNode to objects and widgets), the error panel and the operation binder.
#include "engine/ui_layout.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <unordered_set>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "util/json_read.h"

namespace eng {

namespace {

using nlohmann::json;

// Template uses may nest (a page of entries, an entry of cells), but not without end, and a
// small file must not expand into millions of widgets.
constexpr int kMaxTemplateNesting = 16;
constexpr size_t kMaxWidgets = 100000;

// A function-local static, so the string exists before its first use whatever the start-up order.
// Empty means no override: UiLayoutDir then gives the shipped folder.
std::string& LayoutDirOverride() {
  static std::string dir;
  return dir;
}

// A refusal: the JSON path and what is wrong there.
struct Fault {
  // A JSON pointer whose keys went through Key. Fail turns the empty path of the document itself
  // into "/", so a message always names a place.
  std::string path;
  std::string what;
};

// Cut short because the value comes from the file and may be a whole nested object, which would
// swamp the one-line message.
std::string Quote(const json& v) {
  return util::Clip(v.dump(), 40);
}

// The default case stands for the integer, unsigned and float kinds that nlohmann::json keeps
// apart, since the readers here accept any of them as a number.
const char* KindName(const json& v) {
  switch (v.type()) {
    case json::value_t::object:
      return "an object";
    case json::value_t::array:
      return "an array";
    case json::value_t::string:
      return "a string";
    case json::value_t::boolean:
      return "true or false";
    case json::value_t::null:
      return "null";
    default:
      return "a number";
  }
}

// The JSON pointer escape of one key.
std::string Key(std::string_view k) {
  // Each character is escaped once as it is copied, so the '~' of a fresh "~1" is not escaped
  // again. The key "a/b~c" becomes "a~1b~0c".
  std::string out;
  for (char c : k) {
    if (c == '~')
      out += "~0";
    else if (c == '/')
      out += "~1";
    else
      out += c;
  }
  return out;
}

// Reads a parsed document in one pass and throws a Fault at the first thing it cannot accept. One
// Checker serves one Run: the palette, the template cache and the widget count build up as it
// goes, and after a Fault they are left as they were, half done.
class Checker {
 public:
  // Keeps a reference, so the document must outlive the Checker. Parse holds both in the same
  // scope.
  explicit Checker(const json& doc) : doc_(doc) {}

  // The whole document: palette, templates, then the root widget.
  void Run(LayoutNode& root, std::unordered_map<std::string, LayoutNode>& templates) {
    if (!doc_.is_object())
      Fail("", std::string("the layout must be an object, found ") + KindName(doc_));
    // The palette comes first because templates and widgets look colour names up in it while they
    // are read.
    if (auto it = doc_.find("colors"); it != doc_.end()) ReadPalette(*it, "/colors");
    if (auto it = doc_.find("templates"); it != doc_.end()) {
      if (!it->is_object())
        Fail("/templates", std::string("expected an object of templates, found ") + KindName(*it));
      // Set before the loop because ResolveTemplate reads through it. It stays null when the
      // document has no templates, and ReadTemplateUse then refuses every use as unknown.
      templatesJson_ = &*it;
      for (auto t = it->begin(); t != it->end(); ++t) {
        // A key that starts with '_' is passed over here and in the other readers, so a file can
        // carry notes. It also means such a template cannot be used by name.
        if (t.key().empty() || t.key()[0] == '_') continue;
        // Templates that no widget uses are resolved too, so a fault in one of them refuses the
        // layout. One that an earlier template has already pulled in comes from the cache.
        templates[t.key()] = ResolveTemplate(t.key());
      }
    }
    ReadWidget(doc_, "", root, true);
  }

 private:
  // The throw unwinds the whole recursion up to UiLayout::Parse, which catches it. The noreturn
  // mark is what lets Enum and Colour end in a call to Fail without a return after it.
  [[noreturn]] void Fail(const std::string& path, std::string what) {
    throw Fault{path.empty() ? "/" : path, std::move(what)};
  }

  // ---- values

  bool Bool(const json& v, const std::string& path) {
    if (!v.is_boolean()) Fail(path, std::string("expected true or false, found ") + KindName(v));
    return v.get<bool>();
  }
  float Number(const json& v, const std::string& path) {
    if (!v.is_number()) Fail(path, std::string("expected a number, found ") + KindName(v));
    double d = v.get<double>();
    // The limit is inclusive and applies to either sign. It also keeps the cast to int in Int well
    // inside the range of an int.
    if (!std::isfinite(d) || std::abs(d) > 1e7) Fail(path, "number out of range: " + Quote(v));
    return static_cast<float>(d);
  }
  float Unit(const json& v, const std::string& path) {
    float f = Number(v, path);
    // Both ends are allowed: 0 and 1 pass.
    if (f < 0.0f || f > 1.0f) Fail(path, "expected a number from 0 to 1, found " + Quote(v));
    return f;
  }
  int Int(const json& v, const std::string& path) {
    float f = Number(v, path);
    // Whole numbers up to 1e7 are exact in a float, which holds them up to 2^24 = 16777216, so
    // going through Number changes none of them. 3.0 is accepted as 3, and negative whole numbers
    // pass.
    if (f != std::floor(f)) Fail(path, "expected a whole number, found " + Quote(v));
    return static_cast<int>(f);
  }
  std::string String(const json& v, const std::string& path) {
    if (!v.is_string()) Fail(path, std::string("expected a string, found ") + KindName(v));
    return v.get<std::string>();
  }
  template <int N>
  glm::vec<N, float> Vec(const json& v, const std::string& path) {
    // The length must match exactly, with no padding or cutting. A bad element is reported with
    // its index, such as "/rect/pos/1" for the second number of a position.
    if (!v.is_array() || v.size() != N)
      Fail(path, "expected an array of " + std::to_string(N) + " numbers, found " +
                     (v.is_array() ? "an array of " + std::to_string(v.size()) : KindName(v)));
    glm::vec<N, float> out;
    for (int i = 0; i < N; ++i) out[i] = Number(v[i], path + "/" + std::to_string(i));
    return out;
  }
  template <class E>
  E Enum(const json& v, const std::string& path,
         std::initializer_list<std::pair<const char*, E>> names) {
    // The match is case-sensitive. The list of known names grows while the search fails, so it is
    // complete by the time Fail needs it.
    std::string s = String(v, path);
    std::string known;
    for (auto& [n, e] : names) {
      if (s == n) return e;
      known += known.empty() ? n : std::string(", ") + n;
    }
    Fail(path, "unknown value \"" + util::Clip(s, 30) + "\" (known: " + known + ")");
  }

  // "#RRGGBB", "#RRGGBBAA", [r, g, b] or [r, g, b, a] in 0..1, or a palette name.
  glm::vec4 Colour(const json& v, const std::string& path, bool inPalette = false) {
    if (v.is_array()) {
      if (v.size() != 3 && v.size() != 4)
        Fail(path, "bad colour " + Quote(v) + ": expected 3 or 4 numbers");
      // Starts at 1 in all four channels, so an array of three numbers gives an opaque colour.
      glm::vec4 c(1.0f);
      for (size_t i = 0; i < v.size(); ++i) c[i] = Unit(v[i], path + "/" + std::to_string(i));
      return c;
    }
    if (!v.is_string())
      Fail(path, std::string("bad colour: expected \"#RRGGBB\", [r, g, b, a] or a palette name, "
                             "found ") +
                     KindName(v));
    std::string s = v.get<std::string>();
    if (!s.empty() && s[0] == '#') {
      // Gives -1 for anything but a hex digit. The check of the whole string below relies on that,
      // and the conversion after it only sees digits that passed.
      auto hex = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
      };
      bool ok = s.size() == 7 || s.size() == 9;
      for (size_t i = 1; ok && i < s.size(); ++i) ok = hex(s[i]) >= 0;
      if (!ok) Fail(path, "bad colour " + Quote(v) + ": expected #RRGGBB or #RRGGBBAA");
      glm::vec4 c(1.0f);
      // Two digits a channel: 7 characters give (7 - 1) / 2 = 3 channels and leave alpha at 1, 9
      // give 4. For "#FF8000" red is 15 * 16 + 15 = 255, so 1.0, green is 8 * 16 + 0 = 128, so
      // about 0.502, and blue is 0.
      for (size_t i = 0; i < (s.size() - 1) / 2; ++i)
        c[static_cast<int>(i)] =
            static_cast<float>(hex(s[1 + 2 * i]) * 16 + hex(s[2 + 2 * i])) / 255.0f;
      return c;
    }
    // A palette entry may not name another entry, so the palette does not depend on the order its
    // keys are read in. A string that starts with '#' has been handled above and is not looked up
    // as a name.
    if (!inPalette)
      if (auto it = palette_.find(s); it != palette_.end()) return it->second;
    Fail(path, "bad colour " + Quote(v) + ": not #RRGGBB, #RRGGBBAA or a palette colour");
  }

  void ReadPalette(const json& v, const std::string& path) {
    if (!v.is_object())
      Fail(path, std::string("expected an object of colours, found ") + KindName(v));
    for (auto it = v.begin(); it != v.end(); ++it) {
      if (it.key().empty() || it.key()[0] == '_') continue;
      palette_[it.key()] = Colour(it.value(), path + "/" + Key(it.key()), true);
    }
  }

  // ---- templates

  LayoutNode ResolveTemplate(const std::string& name) {
    // The cache is asked first: a finished template is copied out and costs neither another read
    // nor a nesting level.
    if (auto it = resolved_.find(name); it != resolved_.end()) return it->second;
    // A name still in this set is being read further up the call stack. If A holds a use of B and
    // B a use of A, the second request for A arrives here, where it would otherwise recurse
    // without end.
    if (resolving_.count(name))
      Fail("/templates/" + Key(name), "template \"" + name + "\" uses itself");
    // Counts the templates open inside one another, the outermost included: 16 open levels pass
    // and a 17th is refused.
    if (++nesting_ > kMaxTemplateNesting)
      Fail("/templates/" + Key(name),
           "templates nest deeper than " + std::to_string(kMaxTemplateNesting) + " levels");
    resolving_.insert(name);
    LayoutNode n;
    // The const operator[] of nlohmann::json needs the key to exist. Run passes only keys it is
    // iterating over and ReadTemplateUse checks with contains, so a new caller must make sure of
    // it too.
    ReadWidget((*templatesJson_)[name], "/templates/" + Key(name), n, false);
    // The name leaves the set only after its body is read, so the same template may be used many
    // times side by side but not within itself.
    resolving_.erase(name);
    --nesting_;
    resolved_[name] = n;
    // Counted after the nested uses have been expanded, so the size covers everything one copy
    // brings in.
    sizes_[name] = Count(n);
    return n;
  }

  // ---- widgets

  void ReadRect(const json& v, const std::string& path, LayoutNode& n) {
    // Changes only the values whose keys are present. That is how a template use can move a widget
    // and keep the rest of the template's rect. The keys are taken in the fixed order below, not
    // in the file's order, so the particular ones win over the shorthands.
    if (!v.is_object()) Fail(path, std::string("expected an object, found ") + KindName(v));
    static const std::set<std::string> keys = {"fill",      "inset", "anchor", "anchorMin",
                                               "anchorMax", "pivot", "pos",    "size"};
    for (auto it = v.begin(); it != v.end(); ++it)
      if (!keys.count(it.key()) && it.key()[0] != '_')
        Fail(path + "/" + Key(it.key()), "unknown key \"" + it.key() + "\" in a rect");
    bool fill = false;
    if (auto it = v.find("fill"); it != v.end()) fill = Bool(*it, path + "/fill");
    // "fill": false does nothing; in particular it does not undo a fill that the template has set.
    // Filling clears position and size as well, so values left over from a template do not shift
    // the stretched rect.
    if (fill) {
      n.anchorMin = {0.0f, 0.0f};
      n.anchorMax = {1.0f, 1.0f};
      n.pos = {0.0f, 0.0f};
      n.size = {0.0f, 0.0f};
    }
    // The size is a difference from the anchored area, so an inset is taken off twice on each
    // axis: 20 gives a size of (-40, -40). The anchors are left alone, and a "size" in the same
    // rect replaces the result.
    if (auto it = v.find("inset"); it != v.end()) {
      float inset = Number(*it, path + "/inset");
      n.size = {-2.0f * inset, -2.0f * inset};
    }
    // One point for both anchors and the pivot: [1, 0] puts all three at (1, 0). "anchorMin",
    // "anchorMax" and "pivot" come after it so that each can still override its part.
    if (auto it = v.find("anchor"); it != v.end())
      n.anchorMin = n.anchorMax = n.pivot = Vec<2>(*it, path + "/anchor");
    if (auto it = v.find("anchorMin"); it != v.end())
      n.anchorMin = Vec<2>(*it, path + "/anchorMin");
    if (auto it = v.find("anchorMax"); it != v.end())
      n.anchorMax = Vec<2>(*it, path + "/anchorMax");
    if (auto it = v.find("pivot"); it != v.end()) n.pivot = Vec<2>(*it, path + "/pivot");
    if (auto it = v.find("pos"); it != v.end()) n.pos = Vec<2>(*it, path + "/pos");
    if (auto it = v.find("size"); it != v.end()) n.size = Vec<2>(*it, path + "/size");
  }

  void ReadGroup(const json& v, const std::string& path, LayoutNode& n) {
    // An object means a group, even an empty one, which keeps the LayoutNode defaults. true does
    // the same, and false removes the group again.
    n.hasGroup = true;
    if (v.is_boolean()) {
      n.hasGroup = v.get<bool>();
      return;
    }
    if (!v.is_object()) Fail(path, std::string("expected true or an object, found ") + KindName(v));
    for (auto it = v.begin(); it != v.end(); ++it) {
      const std::string p = path + "/" + Key(it.key());
      if (it.key() == "alpha")
        n.groupAlpha = Unit(*it, p);
      else if (it.key() == "interactable")
        n.groupInteractable = Bool(*it, p);
      else if (it.key() == "blocksRaycasts")
        n.groupBlocks = Bool(*it, p);
      else if (it.key()[0] != '_')
        Fail(p, "unknown key \"" + it.key() + "\" in a canvas group");
    }
  }

  void ReadLayout(const json& v, const std::string& path, LayoutNode& n) {
    if (!v.is_object()) Fail(path, std::string("expected an object, found ") + KindName(v));
    // Looked up ahead of the loop because the grid keys below are accepted or refused by n.layout,
    // wherever "type" stands in the object.
    auto kind = v.find("type");
    if (kind == v.end()) Fail(path, "a layout group needs a \"type\"");
    n.layout = Enum<LayoutNode::Layout>(*kind, path + "/type",
                                        {{"horizontal", LayoutNode::Layout::Horizontal},
                                         {"vertical", LayoutNode::Layout::Vertical},
                                         {"grid", LayoutNode::Layout::Grid}});
    for (auto it = v.begin(); it != v.end(); ++it) {
      const std::string& k = it.key();
      const std::string p = path + "/" + Key(k);
      if (k == "type" || k[0] == '_') continue;
      // The cell keys and "columns" carry a test for the grid, so in a horizontal or vertical
      // group they fall through to the unknown key fault instead of being ignored.
      if (k == "spacing")
        n.spacing = Number(*it, p);
      else if (k == "padding")
        n.padding = Vec<4>(*it, p);
      else if (k == "childAlignment")
        n.childAlignment = Vec<2>(*it, p);
      else if (k == "controlChildSize")
        n.controlChildSize = Bool(*it, p);
      else if (k == "cellSize" && n.layout == LayoutNode::Layout::Grid)
        n.cellSize = Vec<2>(*it, p);
      else if (k == "cellSpacing" && n.layout == LayoutNode::Layout::Grid)
        n.cellSpacing = Vec<2>(*it, p);
      else if (k == "columns" && n.layout == LayoutNode::Layout::Grid)
        n.columns = Int(*it, p);
      else
        Fail(p, "unknown key \"" + k + "\" in a layout group");
    }
  }

  void ReadFit(const json& v, const std::string& path, LayoutNode& n) {
    if (!v.is_object()) Fail(path, std::string("expected an object, found ") + KindName(v));
    // The key itself asks for the fitter; "fit": {} gives one with the default axes of LayoutNode.
    n.hasFit = true;
    for (auto it = v.begin(); it != v.end(); ++it) {
      const std::string p = path + "/" + Key(it.key());
      if (it.key() == "width")
        n.fitWidth = Bool(*it, p);
      else if (it.key() == "height")
        n.fitHeight = Bool(*it, p);
      else if (it.key()[0] != '_')
        Fail(p, "unknown key \"" + it.key() + "\" in a size fitter");
    }
  }

  void ReadFill(const json& v, const std::string& path, LayoutNode& n) {
    if (!v.is_object()) Fail(path, std::string("expected an object, found ") + KindName(v));
    // Any fill object makes the image a filled one, even when it gives neither method nor amount.
    n.imageType = Image::Type::Filled;
    for (auto it = v.begin(); it != v.end(); ++it) {
      const std::string p = path + "/" + Key(it.key());
      if (it.key() == "method")
        n.fillMethod = Enum<Image::FillMethod>(*it, p,
                                               {{"horizontal", Image::FillMethod::Horizontal},
                                                {"vertical", Image::FillMethod::Vertical},
                                                {"radial360", Image::FillMethod::Radial360}});
      else if (it.key() == "amount")
        n.fillAmount = Unit(*it, p);
      else if (it.key()[0] != '_')
        Fail(p, "unknown key \"" + it.key() + "\" in an image fill");
    }
  }

  using T = LayoutNode::Type;

  // Must agree with the list of types in BuildNode that get an Image. A type named only here would
  // have its sprite, radius and fill accepted and then dropped without a word.
  static bool HasImage(T t) {
    return t == T::Image || t == T::Button || t == T::Toggle || t == T::Slider ||
           t == T::HoldButton || t == T::Wheel;
  }
  // Decides who may set "interactable". BuildNode copies the flag by hand for each of these types,
  // so a new one needs a line there as well.
  static bool IsSelectable(T t) {
    return t == T::Button || t == T::Toggle || t == T::Slider || t == T::HoldButton ||
           t == T::Wheel;
  }

  // Reads one widget (a template use, or a widget of its own) into `n`.
  void ReadWidget(const json& v, const std::string& path, LayoutNode& n, bool isDocument) {
    if (!v.is_object()) Fail(path, std::string("a widget must be an object, found ") + KindName(v));
    // Counted on entry, before the children are read, so an oversized layout stops at the widget
    // that passes the limit.
    if (++widgets_ > kMaxWidgets)
      Fail(path, "more than " + std::to_string(kMaxWidgets) + " widgets in one layout");
    // The "template" key settles it, whatever else is there: a "type" beside it is refused by
    // ReadTemplateUse. The document itself cannot be a use, because the "templates" block it would
    // need is not among the keys a use may set.
    if (auto use = v.find("template"); use != v.end()) {
      ReadTemplateUse(v, *use, path, n);
      return;
    }
    auto type = v.find("type");
    if (type == v.end()) Fail(path, "a widget needs a \"type\"");
    // Type and name are taken before the loop: nearly every test in it depends on n.type, and the
    // keys may come in any order.
    n.type = Enum<T>(*type, path + "/type",
                     {{"node", T::Node},
                      {"panel", T::Panel},
                      {"image", T::Image},
                      {"text", T::Text},
                      {"button", T::Button},
                      {"toggle", T::Toggle},
                      {"slider", T::Slider},
                      {"scroll", T::Scroll},
                      {"canvas", T::Canvas},
                      {"holdButton", T::HoldButton},
                      {"wheel", T::Wheel}});
    auto name = v.find("name");
    if (name == v.end()) Fail(path, "a widget needs a \"name\"");
    n.name = String(*name, path + "/name");
    // '/' separates the parts of a path in FindNode and FindWidget, so a name that held one could
    // not be looked up.
    if (n.name.empty() || n.name.find('/') != std::string::npos)
      Fail(path + "/name", "a name must not be empty or hold '/'");
    // Text starts out not taking raycasts. This stands before the loop so that an explicit
    // "raycast" in the file still wins.
    if (n.type == T::Text) n.raycast = false;

    // Each branch tests the key together with the widget's type, so a key that belongs to another
    // type ends in the last branch as unknown. nlohmann::json iterates objects in sorted key
    // order, so of several faults in one widget the first by key is reported, not the first in the
    // file.
    for (auto it = v.begin(); it != v.end(); ++it) {
      const std::string& k = it.key();
      const std::string p = path + "/" + Key(k);
      const json& x = *it;
      if (k.empty() || k[0] == '_' || k == "type" || k == "name") continue;
      // Run has read these two already. Only the document may hold them; in a nested widget they
      // are unknown keys.
      if (isDocument && (k == "colors" || k == "templates")) continue;
      const bool image = HasImage(n.type);
      const bool graphic = image || n.type == T::Text;
      if (k == "tag") {
        n.tag = String(x, p);
      } else if (k == "active") {
        n.active = Bool(x, p);
      } else if (k == "rect" && n.type != T::Node) {
        ReadRect(x, p, n);
      } else if (k == "color" && graphic) {
        n.color = Colour(x, p);
      } else if (k == "raycast" && graphic) {
        n.raycast = Bool(x, p);
      } else if (k == "sprite" && image) {
        n.sprite = String(x, p);
      } else if (k == "radius" && image) {
        n.radius = Number(x, p);
      } else if (k == "fill" && image) {
        ReadFill(x, p, n);
      } else if (k == "text" && n.type == T::Text) {
        n.text = String(x, p);
      } else if (k == "fontSize" && n.type == T::Text) {
        n.fontSize = Number(x, p);
        if (n.fontSize <= 0.0f) Fail(p, "a font size must be above 0");
      } else if (k == "bold" && n.type == T::Text) {
        n.bold = Bool(x, p);
      } else if (k == "align" && n.type == T::Text) {
        n.align = Enum<Text::Align>(x, p,
                                    {{"left", Text::Align::Left},
                                     {"center", Text::Align::Center},
                                     {"right", Text::Align::Right}});
      } else if (k == "op" && (n.type == T::Button || n.type == T::HoldButton)) {
        n.op = String(x, p);
        // An empty name is refused here so that an empty n.op after the loop can only mean that
        // the key was absent.
        if (n.op.empty()) Fail(p, "an operation name must not be empty");
      } else if (k == "default" && n.type == T::Button) {
        n.isDefault = Bool(x, p);
      } else if (k == "adSlot" && HasImage(n.type)) {
        n.hasAdSlot = true;
        n.adSlot = Enum<AdSlot::Kind>(
            x, p, {{"banner", AdSlot::Kind::Banner}, {"rect", AdSlot::Kind::Rect}});
      } else if (k == "interactable" && IsSelectable(n.type)) {
        n.interactable = Bool(x, p);
      } else if (k == "isOn" && n.type == T::Toggle) {
        n.isOn = Bool(x, p);
      } else if (k == "min" && n.type == T::Slider) {
        n.minValue = Number(x, p);
      } else if (k == "max" && n.type == T::Slider) {
        n.maxValue = Number(x, p);
      } else if (k == "value" && n.type == T::Slider) {
        n.value = Number(x, p);
      } else if (k == "wholeNumbers" && n.type == T::Slider) {
        n.wholeNumbers = Bool(x, p);
      } else if (k == "direction" && n.type == T::Slider) {
        n.direction = Enum<Slider::Direction>(x, p,
                                              {{"leftToRight", Slider::Direction::LeftToRight},
                                               {"rightToLeft", Slider::Direction::RightToLeft},
                                               {"bottomToTop", Slider::Direction::BottomToTop},
                                               {"topToBottom", Slider::Direction::TopToBottom}});
      } else if (k == "horizontal" && n.type == T::Scroll) {
        n.horizontal = Bool(x, p);
      } else if (k == "vertical" && n.type == T::Scroll) {
        n.vertical = Bool(x, p);
      } else if (k == "content" && n.type == T::Scroll) {
        // Only stored for now. Whether such a widget exists is checked after the loop, when the
        // children are sure to have been read.
        n.content = String(x, p);
      } else if (k == "sortingOrder" && n.type == T::Canvas) {
        n.sortingOrder = Int(x, p);
      } else if (k == "group" && n.type != T::Node) {
        ReadGroup(x, p, n);
      } else if (k == "layout" && n.type != T::Node) {
        ReadLayout(x, p, n);
      } else if (k == "fit" && n.type != T::Node) {
        ReadFit(x, p, n);
      } else if (k == "children") {
        ReadChildren(x, p, n);
      } else {
        Fail(p,
             "unknown key \"" + util::Clip(k, 30) + "\" for a " + String(*type, path) + " widget");
      }
    }
    // The default is fixed when the widget is read, which for a template is before any use renames
    // it. A template button "Play" without an "op", used under the name "Quit", keeps the
    // operation "Play".
    if ((n.type == T::Button || n.type == T::HoldButton) && n.op.empty()) n.op = n.name;
    // The target may sit at any depth and may have come from a template use. BuildNode relies on
    // this check when it searches for the content by name.
    if (n.type == T::Scroll && !n.content.empty() && !FindIn(n, n.content))
      Fail(path + "/content", "no widget \"" + n.content + "\" under this scroll view");
  }

  // {"template": "Name", "name": ..., "rect": {...}, "active": ...}: a copy of the template with
  // its name, rect values and active state overridden.
  void ReadTemplateUse(const json& v, const json& use, const std::string& path, LayoutNode& n) {
    std::string t = String(use, path + "/template");
    // The null test must come first, as there may be no templates at all. Empty names and those
    // starting with '_' are refused because Run does not treat them as templates either.
    if (!templatesJson_ || !templatesJson_->contains(t) || t.empty() || t[0] == '_')
      Fail(path + "/template", "unknown template \"" + util::Clip(t, 30) + "\"");
    // Replaces the whole node, so it has to come before the overrides, and n.type below is the
    // template's type.
    n = ResolveTemplate(t);
    // A use costs as many widgets as the template holds: uses of uses must not multiply into
    // more widgets than a layout may have.
    widgets_ += sizes_[t] - 1;
    // The subtraction above allows for the one widget that ReadWidget counted on entry. A template
    // that got through ResolveTemplate is itself within the limit, so a single copy made before
    // this test stays bounded.
    if (widgets_ > kMaxWidgets)
      Fail(path, "more than " + std::to_string(kMaxWidgets) + " widgets in one layout");
    for (auto it = v.begin(); it != v.end(); ++it) {
      const std::string& k = it.key();
      const std::string p = path + "/" + Key(k);
      if (k == "template" || k.empty() || k[0] == '_') continue;
      if (k == "name") {
        n.name = String(*it, p);
        if (n.name.empty() || n.name.find('/') != std::string::npos)
          Fail(p, "a name must not be empty or hold '/'");
      } else if (k == "active") {
        n.active = Bool(*it, p);
      } else if (k == "rect" && n.type != T::Node) {
        // ReadRect works on the copied values, so {"pos": [10, 0]} moves this copy and keeps the
        // template's anchors and size.
        ReadRect(*it, p, n);
      } else {
        Fail(p, "a template use may set only name, active and rect, not \"" + util::Clip(k, 30) +
                    "\"");
      }
    }
  }

  void ReadChildren(const json& v, const std::string& path, LayoutNode& n) {
    if (!v.is_array())
      Fail(path, std::string("expected an array of widgets, found ") + KindName(v));
    // Sized once up front, so the reference handed to ReadWidget is not moved while the recursion
    // fills it. The array order becomes the order in which BuildNode creates the objects.
    n.children.resize(v.size());
    std::unordered_map<std::string, size_t> seen;
    for (size_t i = 0; i < v.size(); ++i) {
      const std::string p = path + "/" + std::to_string(i);
      ReadWidget(v[i], p, n.children[i], false);
      // Names must differ between siblings only; the same name may return at another depth. The
      // test follows ReadWidget because a template use settles its name there.
      auto [it, fresh] = seen.emplace(n.children[i].name, i);
      if (!fresh)
        Fail(p + "/name", "duplicate name \"" + n.children[i].name + "\" (also child " +
                              std::to_string(it->second) + ")");
    }
  }

  // Counts the node itself too, so the result is at least 1 and the subtraction in ReadTemplateUse
  // cannot wrap below zero.
  static size_t Count(const LayoutNode& n) {
    size_t c = 1;
    for (const LayoutNode& k : n.children) c += Count(k);
    return c;
  }

  // Depth first and in child order, the first match winning. `n` itself is not considered, so a
  // scroll view cannot name itself as its content.
  static const LayoutNode* FindIn(const LayoutNode& n, const std::string& name) {
    for (const LayoutNode& c : n.children) {
      if (c.name == name) return &c;
      if (const LayoutNode* f = FindIn(c, name)) return f;
    }
    return nullptr;
  }

  const json& doc_;
  // Points into doc_, so it is valid for as long as the document is.
  const json* templatesJson_ = nullptr;
  std::unordered_map<std::string, glm::vec4> palette_;
  std::unordered_map<std::string, LayoutNode> resolved_;
  std::unordered_map<std::string, size_t> sizes_;  // widgets in each resolved template
  // The templates open at this moment, as opposed to resolved_, which holds the finished ones.
  std::unordered_set<std::string> resolving_;
  int nesting_ = 0;
  // Templates count once when they are resolved and again for each use. A template of 5 widgets
  // used 3 times under a root gives 5 + 3 * 5 + 1 = 21.
  size_t widgets_ = 0;
};

// ---- build

GameObject* BuildNode(const LayoutNode& n, GameObject* parent) {
  using T = LayoutNode::Type;
  // Takes a node that the Checker has accepted and does no checks of its own. Components go on
  // first, then the children, then what needs the children to exist.
  GameObject* go = GameObject::Create(n.name, parent);
  if (!n.tag.empty()) go->tag = n.tag;
  // A plain node gets no RectTransform, which is why the Checker refuses "rect", "group", "layout"
  // and "fit" on one.
  if (n.type != T::Node) {
    auto* rt = go->AddComponent<RectTransform>();
    rt->anchorMin = n.anchorMin;
    rt->anchorMax = n.anchorMax;
    rt->pivot = n.pivot;
    rt->anchoredPosition = n.pos;
    rt->sizeDelta = n.size;
  }
  if (n.type == T::Canvas) go->AddComponent<Canvas>()->sortingOrder = n.sortingOrder;
  if (n.type == T::Image || n.type == T::Button || n.type == T::Toggle || n.type == T::Slider ||
      n.type == T::HoldButton || n.type == T::Wheel) {
    auto* img = go->AddComponent<Image>();
    img->color = n.color;
    img->raycastTarget = n.raycast;
    img->sprite = n.sprite;
    img->cornerRadius = n.radius;
    img->type = n.imageType;
    img->fillMethod = n.fillMethod;
    img->fillAmount = n.fillAmount;
  }
  if (n.type == T::Text) {
    auto* t = go->AddComponent<Text>();
    t->color = n.color;
    t->raycastTarget = n.raycast;
    t->text = n.text;
    t->fontSize = n.fontSize;
    t->alignment = n.align;
    t->bold = n.bold;
  }
  if (n.type == T::Button) {
    auto* b = go->AddComponent<Button>();
    b->operation = n.op;
    b->interactable = n.interactable;
    b->isDefault = n.isDefault;
  }
  if (n.type == T::HoldButton) {
    auto* b = go->AddComponent<HoldButton>();
    b->operation = n.op;
    b->interactable = n.interactable;
  }
  if (n.type == T::Wheel) go->AddComponent<SteeringWheel>()->interactable = n.interactable;
  if (n.type == T::Toggle) {
    auto* t = go->AddComponent<Toggle>();
    t->interactable = n.interactable;
    t->SetIsOnWithoutNotify(n.isOn);
  }
  if (n.type == T::Slider) {
    auto* s = go->AddComponent<Slider>();
    s->interactable = n.interactable;
    s->minValue = n.minValue;
    s->maxValue = n.maxValue;
    s->wholeNumbers = n.wholeNumbers;
    s->direction = n.direction;
    // Last of the slider's settings, so that the range and the whole-number mode from the file are
    // in place when the value arrives.
    s->SetValueWithoutNotify(n.value);
  }
  if (n.hasGroup) {
    auto* g = go->AddComponent<CanvasGroup>();
    g->alpha = n.groupAlpha;
    g->interactable = n.groupInteractable;
    g->blocksRaycasts = n.groupBlocks;
  }
  // Remembered until the end of the function: the content is a descendant, and none exists yet.
  ScrollRect* scroll = nullptr;
  if (n.type == T::Scroll) {
    scroll = go->AddComponent<ScrollRect>();
    scroll->horizontal = n.horizontal;
    scroll->vertical = n.vertical;
  }
  if (n.layout != LayoutNode::Layout::None) {
    // Each layout other than None must have a branch below that sets this. A new value of the enum
    // without one would reach the shared settings with a null pointer.
    LayoutGroup* g = nullptr;
    if (n.layout == LayoutNode::Layout::Horizontal) g = go->AddComponent<HorizontalLayoutGroup>();
    if (n.layout == LayoutNode::Layout::Vertical) g = go->AddComponent<VerticalLayoutGroup>();
    if (n.layout == LayoutNode::Layout::Grid) {
      auto* grid = go->AddComponent<GridLayoutGroup>();
      grid->cellSize = n.cellSize;
      grid->cellSpacing = n.cellSpacing;
      grid->constraintCount = n.columns;
      g = grid;
    }
    g->spacing = n.spacing;
    g->padding = n.padding;
    g->childAlignment = n.childAlignment;
    g->controlChildSize = n.controlChildSize;
  }
  if (n.hasFit) {
    auto* f = go->AddComponent<ContentSizeFitter>();
    f->fitWidth = n.fitWidth;
    f->fitHeight = n.fitHeight;
  }
  if (n.hasAdSlot) go->AddComponent<AdSlot>()->kind = n.adSlot;
  for (const LayoutNode& c : n.children) BuildNode(c, go);
  // Possible only now that the children have been built. Without a "content" in the file the
  // scroll view's own default is left as it is.
  if (scroll && !n.content.empty())
    if (GameObject* c = go->FindDeep(n.content)) scroll->content = c->GetComponent<RectTransform>();
  // Switched off last, so an inactive widget is still built in full, with its components and
  // children in place.
  if (!n.active) go->SetActive(false);
  return go;
}

}  // namespace

// ---------------------------------------------------------------- UiLayout

std::shared_ptr<const UiLayout> UiLayout::Parse(std::string_view text, const std::string& file,
                                                std::string* error) {
  // Errors go into a local first because the caller may pass a null `error`.
  std::string err;
  json doc = util::ParseJson(text, &err);
  if (!err.empty()) {
    if (error) *error = file + ": " + err;
    return nullptr;
  }
  auto out = std::make_shared<UiLayout>();
  out->file_ = file;
  try {
    // The Checker writes straight into the new layout. On a fault the layout is dropped with it,
    // so a caller gets either a complete layout or null.
    Checker(doc).Run(out->root_, out->templates_);
  } catch (const Fault& f) {
    // The result reads like "menu.json: /children/2/rect/foo: unknown key "foo" in a rect".
    if (error) *error = file + ": " + f.path + ": " + f.what;
    return nullptr;
  }
  // Clears what an earlier failed call may have left in the caller's string.
  if (error) error->clear();
  return out;
}

std::shared_ptr<const UiLayout> UiLayout::Load(const std::string& file, std::string* error) {
  // Binary mode hands the bytes to the parser as they are, without newline translation.
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    if (error) *error = file + ": cannot read the layout file";
    return nullptr;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return Parse(ss.str(), file, error);
}

// Leaves the layout unchanged, so one layout can be built any number of times, with new objects
// each time.
GameObject* UiLayout::Build(GameObject* parent) const {
  return BuildNode(root_, parent);
}

// The pointer leads into this layout, so the caller must keep the layout alive while using it.
const LayoutNode* UiLayout::Template(std::string_view name) const {
  auto it = templates_.find(std::string(name));
  return it == templates_.end() ? nullptr : &it->second;
}

// The new object is named after the template's top widget, not after the key the template is
// stored under. An unknown key is logged and gives null, which callers must expect.
GameObject* UiLayout::Instantiate(std::string_view name, GameObject* parent) const {
  const LayoutNode* t = Template(name);
  if (!t) {
    Log::Error("[UI] {}: no template \"{}\"", file_, name);
    return nullptr;
  }
  return BuildNode(*t, parent);
}

namespace {
// The descendant of `n` at `path` ("A/B": a B somewhere under an A), depth first.
const LayoutNode* FindNode(const LayoutNode& n, std::string_view path) {
  size_t slash = path.find('/');
  std::string_view head = path.substr(0, slash);
  for (const LayoutNode& c : n.children) {
    // Levels between two parts may be left out: with Row > Cell > Label, the path "Row/Label"
    // finds Row first and then Label through Cell.
    const LayoutNode* hit = c.name == head ? &c : FindNode(c, head);
    if (!hit) continue;
    if (slash == std::string_view::npos) return hit;
    // When the rest is not under this hit, the loop goes on with the next child of `n`, so a later
    // branch can still satisfy the path.
    if (const LayoutNode* rest = FindNode(*hit, path.substr(slash + 1))) return rest;
  }
  return nullptr;
}
}  // namespace

// Stops at the first name that is missing and returns the message for it; an empty string means
// that everything is there. Only descendants are searched, so the root widget's own name does not
// count as found.
std::string UiLayout::Require(std::initializer_list<std::string_view> widgets,
                              std::initializer_list<std::string_view> templates) const {
  for (std::string_view w : widgets)
    if (!FindNode(root_, w))
      return file_ + ": no widget \"" + std::string(w) + "\" (the game needs it)";
  for (std::string_view t : templates) {
    // The first part is the template's key, the rest a path inside it: "Entry/Label" asks for a
    // template "Entry" with a Label somewhere below its top widget. Without a slash only the
    // template has to exist.
    size_t slash = t.find('/');
    const LayoutNode* tn = Template(t.substr(0, slash));
    if (!tn)
      return file_ + ": no template \"" + std::string(t.substr(0, slash)) +
             "\" (the game needs it)";
    if (slash != std::string_view::npos && !FindNode(*tn, t.substr(slash + 1)))
      return file_ + ": no widget \"" + std::string(t.substr(slash + 1)) + "\" in template \"" +
             std::string(t.substr(0, slash)) + "\" (the game needs it)";
  }
  return {};
}

// ---------------------------------------------------------------- files

void SetUiLayoutDir(std::string dir) {
  // Affects paths made from now on; layouts already loaded stay as they are. An empty string goes
  // back to the shipped folder.
  LayoutDirOverride() = std::move(dir);
}

const std::string& UiLayoutDir() {
  // TIGHTSPOT_CONTENT_DIR is fixed when the program is compiled, so the string is put together
  // once and kept.
  static const std::string shipped = std::string(TIGHTSPOT_CONTENT_DIR) + "/ui";
  const std::string& o = LayoutDirOverride();
  return o.empty() ? shipped : o;
}

// Takes the bare name, without folder or extension: "menu" gives "<folder>/menu.json".
std::string UiLayoutPath(std::string_view name) {
  return UiLayoutDir() + "/" + std::string(name) + ".json";
}

std::shared_ptr<const UiLayout> LoadUiLayout(std::string_view name, std::string* error) {
  std::string err;
  auto layout = UiLayout::Load(UiLayoutPath(name), &err);
  // Written on success too, when it is empty, so the caller may test either the string or the
  // pointer.
  if (error) *error = err;
  return layout;
}

std::string ReloadActiveScene() {
  Scene* active = SceneManager::GetActiveScene();
  if (!active) return "no scene is active";
  // Taken before the load because the active scene may be gone afterwards; the failure message
  // then needs only this number.
  const int index = active->buildIndex();
  Log::Info("[UI] reloading scene {} '{}' with its layouts from {}", index, active->name(),
            UiLayoutDir());
  if (!SceneManager::LoadScene(index))
    return "scene " + std::to_string(index) + " cannot be loaded";
  return {};
}

GameObject* BuildLayoutErrorPanel(GameObject* parent, const std::string& message,
                                  int sortingOrder) {
  // Made in code rather than from a layout file, since it has to work just when a layout was
  // refused.
  Log::Error("[UI] layout refused: {}", message);
  GameObject* canvas = GameObject::Create("LayoutError", parent);
  canvas->AddComponent<RectTransform>()->Stretch();
  canvas->AddComponent<Canvas>()->sortingOrder = sortingOrder;
  GameObject* box = GameObject::Create("LayoutErrorBox", canvas);
  box->AddComponent<RectTransform>()->Place({0.5f, 1.0f}, {1900.0f, 300.0f}, {0.0f, -40.0f});
  auto* img = box->AddComponent<Image>();
  img->color = {0.45f, 0.08f, 0.08f, 0.92f};
  img->raycastTarget = false;
  img->cornerRadius = 16.0f;
  GameObject* label = GameObject::Create("LayoutErrorText", box);
  auto* rt = label->AddComponent<RectTransform>();
  rt->Stretch();
  // The same sum as an inset of 20 in ReadRect: 40 less on each axis than the box it stretches
  // over.
  rt->sizeDelta = {-40.0f, -40.0f};
  auto* t = label->AddComponent<Text>();
  t->text = "Layout refused: " + message;
  t->fontSize = 32.0f;
  t->alignment = Text::Align::Left;
  // The outermost object, so a caller that removes it takes the box and the text along.
  return canvas;
}

GameObject* FindWidget(const GameObject* root, std::string_view name) {
  if (!root) return nullptr;
  const GameObject* at = root;
  while (true) {
    size_t slash = name.find('/');
    std::string_view head = name.substr(0, slash);
    // Each part is searched below the object found for the part before. Unlike FindNode, this
    // keeps the first match and does not go back to try another when a later part is missing.
    GameObject* found = at->FindDeep(head);
    if (!found || slash == std::string_view::npos) return found;
    at = found;
    name = name.substr(slash + 1);
  }
}

// ---------------------------------------------------------------- OpBinder

OpBinder& OpBinder::Bind(std::string op, std::function<void()> fn) {
  // A second binding of the same name replaces the first. Buttons are not touched until Apply, so
  // bindings come before it.
  plain_[std::move(op)] = std::move(fn);
  return *this;
}

OpBinder& OpBinder::BindArg(std::string op, std::function<void(const std::string&)> fn) {
  // The name is the part before the colon, without it: "open" here serves buttons whose operation
  // is "open:shop".
  withArg_[std::move(op)] = std::move(fn);
  return *this;
}

std::vector<std::string> OpBinder::Apply(GameObject* root) {
  std::vector<std::string> unbound;
  if (!root) return unbound;
  std::vector<Button*> buttons = root->GetComponentsInChildren<Button>(true);
  for (Button* b : buttons) {
    const std::string& op = b->operation;
    if (op.empty()) continue;
    // A button that a component already routes (the car controls under the HUD) is neither
    // bound twice nor reported.
    const auto& wired = b->onClick.listeners();
    // The listeners added below are given the operation as their name, so running Apply again over
    // the same objects passes over the buttons it has already bound.
    if (std::any_of(wired.begin(), wired.end(), [&](const auto& l) { return l.name == op; }))
      continue;
    // The full operation is tried before it is split, so a plain binding of "open:shop" takes
    // precedence over an argument binding of "open".
    if (auto it = plain_.find(op); it != plain_.end()) {
      b->onClick.Add(it->second, op);
      continue;
    }
    // Only the first colon splits: "open:shop:2" calls the "open" binding with "shop:2", and
    // "open:" calls it with an empty string.
    size_t colon = op.find(':');
    if (colon != std::string::npos)
      if (auto it = withArg_.find(op.substr(0, colon)); it != withArg_.end()) {
        // Function and argument are copied into the listener, so it does not depend on the binder
        // or on the button's operation string afterwards.
        b->onClick.Add([fn = it->second, arg = op.substr(colon + 1)] { fn(arg); }, op);
        continue;
      }
    // Each unbound operation is returned and logged once, in the order met. The warning names the
    // first button that has it, though others may share it.
    if (std::find(unbound.begin(), unbound.end(), op) == unbound.end()) {
      unbound.push_back(op);
      Log::Warn("[UI] {}: button \"{}\" has operation \"{}\", which nothing binds", file_,
                b->gameObject()->name, op);
    }
  }
  return unbound;
}

}  // namespace eng
