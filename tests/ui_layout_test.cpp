// Layout files: a bad file is refused whole with its name and the JSON path of the fault, a good
// one builds the widgets it describes, buttons are bound by operation name, the shipped layouts
// load, a scene with a refused layout shows the error panel and the game goes on, and a reload
// reads an edited file from disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/game_app.h"
#include "engine/game_object.h"
#include "engine/prefs.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "engine/ui_layout.h"
#include "platform/settings.h"
#include "support/temp_dir.h"
#include "ui_test_support.h"

namespace {

namespace fs = std::filesystem;

// Parses a text that has to be refused and hands back the message. The check is an EXPECT because
// gtest's ASSERT macros return without a value and so cannot be used in a function that returns
// one. If the text is accepted after all, the failure is recorded with the text and the caller
// carries on.
std::string Refusal(const std::string& text) {
  std::string err;
  auto layout = eng::UiLayout::Parse(text, "content/ui/test.json", &err);
  EXPECT_EQ(layout, nullptr) << text;
  return err;
}

struct BadCase {
  const char* what;
  std::string text;
  const char* expected;  // the whole message after the file name
};

// Builds a root panel with a chain of panels below it. Each level opens an array and an object, so
// the JSON nesting is 1 + 2 * levels: Deep(30) nests 61 deep and Deep(40) nests 81 deep, on either
// side of the reader's limit of 64.
std::string Deep(int levels) {
  std::string s = R"({"type":"panel","name":"Root")";
  for (int i = 0; i < levels; ++i) s += R"(,"children":[{"type":"panel","name":"P")";
  // Each level closes its object and then the array around it; the brace added at the end closes
  // the root.
  for (int i = 0; i < levels; ++i) s += "}]";
  return s + "}";
}

TEST(UiLayoutCheck, ABadFileIsRefusedWithItsNameAndTheJsonPathOfTheFault) {
  // The prefix leaves the children array and the root object open, so each text built on it has to
  // end with \"]}\" to be valid JSON. Child positions in the expected paths count from 0.
  const std::string kids = R"({"type":"canvas","name":"Root","children":[)";
  const BadCase cases[] = {
      {"unknown type", kids + R"({"type":"panel","name":"A"},{"type":"knob","name":"B"}]})",
       R"(/children/1/type: unknown value "knob" (known: node, panel, image, text, button, toggle, slider, scroll, canvas, holdButton, wheel))"},
      {"missing name", kids + R"({"type":"text","text":"hi"}]})",
       "/children/0: a widget needs a \"name\""},
      {"bad colour", kids + R"({"type":"image","name":"A","color":"#12"}]})",
       "/children/0/color: bad colour \"#12\": expected #RRGGBB or #RRGGBBAA"},
      {"colour out of range", kids + R"({"type":"image","name":"A","color":[1,2,0]}]})",
       "/children/0/color/1: expected a number from 0 to 1, found 2"},
      {"unknown palette colour", kids + R"({"type":"image","name":"A","color":"teal"}]})",
       "/children/0/color: bad colour \"teal\": not #RRGGBB, #RRGGBBAA or a palette colour"},
      {"duplicate sibling", kids + R"({"type":"panel","name":"A"},{"type":"text","name":"A"}]})",
       "/children/1/name: duplicate name \"A\" (also child 0)"},
      {"wrong kind", kids + R"({"type":"text","name":"A","fontSize":"big"}]})",
       "/children/0/fontSize: expected a number, found a string"},
      {"wrong kind in a rect", kids + R"({"type":"panel","name":"A","rect":{"size":[1]}}]})",
       "/children/0/rect/size: expected an array of 2 numbers, found an array of 1"},
      {"key of another type", kids + R"({"type":"panel","name":"A","text":"x"}]})",
       "/children/0/text: unknown key \"text\" for a panel widget"},
      {"misspelt key", kids + R"({"type":"image","name":"A","colour":"#112233"}]})",
       "/children/0/colour: unknown key \"colour\" for a image widget"},
      {"children not an array", kids + R"({"type":"panel","name":"A","children":{}}]})",
       "/children/0/children: expected an array of widgets, found an object"},
      {"unknown template", kids + R"({"template":"Nope"}]})",
       "/children/0/template: unknown template \"Nope\""},
      {"template uses itself",
       R"({"type":"panel","name":"R","templates":{"T":{"type":"panel","name":"T","children":[{"template":"T"}]}}})",
       "/templates/T: template \"T\" uses itself"},
      {"scroll content missing", kids + R"({"type":"scroll","name":"S","content":"C"}]})",
       "/children/0/content: no widget \"C\" under this scroll view"},
      {"not an object", "[1,2]", "/: the layout must be an object, found an array"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The whole message is compared, so a change of wording, or a new widget type in the list of
    // known ones, has to be made here as well.
    EXPECT_EQ(Refusal(c.text), std::string("content/ui/test.json: ") + c.expected);
  }
}

TEST(UiLayoutCheck, TooDeepAndBrokenTextsAreRefusedByTheReaderWithLineAndColumn) {
  std::string deep = Refusal(Deep(40));
  EXPECT_EQ(deep.rfind("content/ui/test.json: line 1, column ", 0), 0u) << deep;
  EXPECT_NE(deep.find("nested deeper than 64 levels"), std::string::npos) << deep;
  // Just below the reader's limit the file is fine.
  std::string err;
  EXPECT_NE(eng::UiLayout::Parse(Deep(30), "deep.json", &err), nullptr) << err;

  // The value is missing on the third line of this text, and the position in the message has to
  // point there.
  std::string broken = Refusal("{\n  \"type\": \"panel\",\n  \"name\": }");
  EXPECT_EQ(broken.rfind("content/ui/test.json: line 3, column ", 0), 0u) << broken;
}

// Six templates are chained, T0 to T5, and each of the first five holds ten uses of the next.
// Expanding T0 would give 1 + 10 + 100 + 1,000 + 10,000 + 100,000 = 111,111 widgets, past the
// limit of 100,000. One template fewer would give only 11,111, so a shorter chain would no longer
// test the limit.
TEST(UiLayoutCheck, TemplateUsesThatMultiplyPastTheWidgetLimitAreRefused) {
  // T0 holds ten T1, each holding ten T2 ...: a small text for a million widgets.
  std::string t = R"({"type":"panel","name":"R","templates":{)";
  for (int i = 0; i < 6; ++i) {
    t += "\"T" + std::to_string(i) + R"(":{"type":"panel","name":"P")";
    // T5 gets no children, which ends the chain. A use of an earlier template here would be
    // refused as a template using itself, before the count mattered.
    if (i < 5) {
      t += R"(,"children":[)";
      // Each use gets its own name, C0 to C9, because siblings with the same name are refused and
      // that error would hide the one wanted here.
      for (int k = 0; k < 10; ++k)
        t += std::string(k ? "," : "") + R"({"template":"T)" + std::to_string(i + 1) +
             R"(","name":"C)" + std::to_string(k) + "\"}";
      t += "]";
    }
    // JSON allows no comma after the last member, so the last template closes without one.
    t += i < 5 ? "}," : "}";
  }
  t += R"(},"children":[{"template":"T0"}]})";
  std::string err = Refusal(t);
  EXPECT_NE(err.find(": more than 100000 widgets in one layout"), std::string::npos) << err;
}

TEST(UiLayoutCheck, AMissingFileIsRefusedWithItsName) {
  std::string err;
  EXPECT_EQ(eng::UiLayout::Load("/nonexistent/ui/x.json", &err), nullptr);
  // With no text to point into, the message carries only the file name, without a line or a JSON
  // path.
  EXPECT_EQ(err, "/nonexistent/ui/x.json: cannot read the layout file");
}

// A file that uses every part of the format.
const char* kGood = R"({
  "_about": "a test layout",
  "type": "canvas", "name": "Root", "rect": {"fill": true}, "sortingOrder": 5,
  "colors": {"ink": "#FF000080", "paper": [0.1, 0.2, 0.3]},
  "templates": {
    "Entry": {"type": "button", "name": "Entry", "rect": {"anchor": [0, 1], "size": [200, 50]},
              "color": "paper", "op": "Pick:entry",
              "children": [{"type": "text", "name": "Label", "rect": {"fill": true, "inset": 5},
                            "text": "entry", "fontSize": 20, "align": "left", "bold": true}]}
  },
  "children": [
    {"type": "node", "name": "Logic"},
    {"type": "image", "name": "Bar", "rect": {"anchor": [0.5, 0], "size": [400, 40], "pos": [0, 30]},
     "color": "ink", "raycast": false, "radius": 6, "sprite": "car",
     "fill": {"method": "vertical", "amount": 0.25}},
    {"type": "scroll", "name": "List", "horizontal": true, "vertical": false, "content": "Items",
     "group": {"alpha": 0.5, "interactable": false},
     "children": [{"type": "panel", "name": "Items",
                   "layout": {"type": "grid", "cellSize": [10, 20], "columns": 3, "spacing": 2},
                   "fit": {"width": true, "height": false},
                   "children": [{"template": "Entry", "name": "First", "rect": {"pos": [7, -7]}},
                                {"template": "Entry", "name": "Second", "active": false}]}]},
    {"type": "toggle", "name": "Sound", "isOn": true, "interactable": false},
    {"type": "slider", "name": "Volume", "min": 0, "max": 10, "value": 4, "wholeNumbers": true,
     "direction": "bottomToTop"},
    {"type": "button", "name": "Ok", "rect": {"pos": [-300, -300]}},
    {"type": "button", "name": "Later", "op": "Nobody", "rect": {"pos": [300, -300]}}
  ]
})";

// Walks through the built tree and compares it with the file. Besides the values written there, it
// pins down what the builder fills in when a key is left out: the pivot, the operation name, and
// whether a text takes hits.
TEST(UiLayoutBuild, AGoodFileBuildsTheWidgetsItDescribes) {
  uitest::World w;
  std::string err;
  auto layout = eng::UiLayout::Parse(kGood, "good.json", &err);
  ASSERT_NE(layout, nullptr) << err;
  eng::GameObject* root = layout->Build(w.canvas);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetComponent<eng::Canvas>()->sortingOrder, 5);
  // A \"node\" is a plain object without a rectangle, meant for parts that are not drawn.
  EXPECT_EQ(eng::FindWidget(root, "Logic")->GetComponent<eng::RectTransform>(), nullptr);

  auto* bar = eng::FindWidget<eng::Image>(root, "Bar");
  ASSERT_NE(bar, nullptr);
  EXPECT_FLOAT_EQ(bar->color.x, 1.0f);
  EXPECT_FLOAT_EQ(bar->color.y, 0.0f);
  // The last two hex digits of #FF000080 are the alpha: 0x80 is 128, so the value is 128 / 255,
  // about 0.502.
  EXPECT_NEAR(bar->color.w, 128.0f / 255.0f, 1e-6);
  EXPECT_FALSE(bar->raycastTarget);
  EXPECT_EQ(bar->sprite, "car");
  // The file does not ask for a filled image by type; the presence of the \"fill\" key switches
  // the image over.
  EXPECT_EQ(bar->type, eng::Image::Type::Filled);
  EXPECT_EQ(bar->fillMethod, eng::Image::FillMethod::Vertical);
  EXPECT_FLOAT_EQ(bar->fillAmount, 0.25f);
  auto* rt = bar->GetComponent<eng::RectTransform>();
  EXPECT_EQ(rt->anchorMin, glm::vec2(0.5f, 0.0f));
  // The file gives only an anchor, and the pivot follows it. This is what makes \"pos\" an offset
  // from the matching edge.
  EXPECT_EQ(rt->pivot, glm::vec2(0.5f, 0.0f));
  EXPECT_EQ(rt->anchoredPosition, glm::vec2(0.0f, 30.0f));
  // The anchor is at the middle of the bottom edge, x = 960. The bar is 400 wide with its pivot in
  // the centre, so its left edge is at 760, and its bottom edge is 30 up.
  EXPECT_EQ(rt->WorldRect().min, glm::vec2(960.0f - 200.0f, 30.0f));

  auto* list = eng::FindWidget<eng::ScrollRect>(root, "List");
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->horizontal);
  EXPECT_FALSE(list->vertical);
  // The file names the content as a string; the builder has to turn it into a reference to the
  // rectangle of that very child.
  EXPECT_EQ(list->content.get(), eng::FindWidget<eng::RectTransform>(root, "Items"));
  auto* group = list->GetComponent<eng::CanvasGroup>();
  ASSERT_NE(group, nullptr);
  EXPECT_FLOAT_EQ(group->alpha, 0.5f);
  EXPECT_FALSE(group->interactable);
  auto* grid = eng::FindWidget<eng::GridLayoutGroup>(root, "Items");
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->constraintCount, 3);
  EXPECT_EQ(grid->cellSize, glm::vec2(10.0f, 20.0f));
  auto* fit = eng::FindWidget<eng::ContentSizeFitter>(root, "Items");
  ASSERT_NE(fit, nullptr);
  EXPECT_TRUE(fit->fitWidth);
  EXPECT_FALSE(fit->fitHeight);

  // Template uses: the template's tree with the use's name, rect values and active state.
  eng::GameObject* first = eng::FindWidget(root, "Items/First");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetComponent<eng::RectTransform>()->anchoredPosition, glm::vec2(7.0f, -7.0f));
  // The use gives a \"rect\" with only a position, and the size still comes from the template: the
  // two are merged key by key, not replaced as a whole.
  EXPECT_EQ(first->GetComponent<eng::RectTransform>()->sizeDelta, glm::vec2(200.0f, 50.0f));
  EXPECT_EQ(first->GetComponent<eng::Button>()->operation, "Pick:entry");
  EXPECT_NEAR(first->GetComponent<eng::Image>()->color.z, 0.3f, 1e-6);
  auto* label = eng::FindWidget<eng::Text>(first, "Label");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text, "entry");
  EXPECT_EQ(label->alignment, eng::Text::Align::Left);
  EXPECT_TRUE(label->bold);
  // The file says nothing about hits for the label. A text is no target by default, so a press on
  // it reaches the button's own image.
  EXPECT_FALSE(label->raycastTarget);
  // Filling the parent with an inset of 5 takes 5 from each side, so the size differs from the
  // parent's by -10 on both axes.
  EXPECT_EQ(label->GetComponent<eng::RectTransform>()->sizeDelta, glm::vec2(-10.0f, -10.0f));
  EXPECT_FALSE(eng::FindWidget(root, "Second")->activeSelf());
  // A template also builds on its own, for entries made at run time.
  eng::GameObject* made = layout->Instantiate("Entry", w.canvas);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->name, "Entry");
  // The offset (7, -7) belonged to the use called First and must not have changed the template
  // itself.
  EXPECT_EQ(made->GetComponent<eng::RectTransform>()->anchoredPosition, glm::vec2(0.0f));
  // An unknown template in a file is refused when the file is parsed, but asking for one at run
  // time just gives null, so callers have to check.
  EXPECT_EQ(layout->Instantiate("Nope", w.canvas), nullptr);

  auto* sound = eng::FindWidget<eng::Toggle>(root, "Sound");
  ASSERT_NE(sound, nullptr);
  EXPECT_TRUE(sound->isOn);
  EXPECT_FALSE(sound->interactable);
  auto* volume = eng::FindWidget<eng::Slider>(root, "Volume");
  ASSERT_NE(volume, nullptr);
  EXPECT_FLOAT_EQ(volume->value(), 4.0f);
  EXPECT_FLOAT_EQ(volume->maxValue, 10.0f);
  EXPECT_EQ(volume->direction, eng::Slider::Direction::BottomToTop);
  // A button without an operation is named after it.
  EXPECT_EQ(eng::FindWidget<eng::Button>(root, "Ok")->operation, "Ok");
}

TEST(UiLayoutBuild, ButtonsAreBoundByOperationNameAndAnUnboundOneIsReportedOnce) {
  uitest::World w;
  std::string err;
  auto layout = eng::UiLayout::Parse(kGood, "good.json", &err);
  ASSERT_NE(layout, nullptr) << err;
  eng::GameObject* root = layout->Build(w.canvas);
  // This copy is the one that can be pressed: First is inside a group that is not interactable,
  // and Second is inactive. Its own name lets ClickByName find it.
  layout->Instantiate("Entry", root)->name = "Third";  // a second entry with an argument
  int oks = 0;
  std::vector<std::string> picked;
  std::vector<std::string> unbound =
      eng::OpBinder("good.json")
          .Bind("Ok", [&] { ++oks; })
          .BindArg("Pick", [&](const std::string& a) { picked.push_back(a); })
          .Apply(root);
  // The list holds operation names and not widget names: the button is called Later, its operation
  // Nobody. The entries do not show up in it, since \"Pick:entry\" is matched by the part before
  // the colon.
  EXPECT_EQ(unbound, std::vector<std::string>{"Nobody"});
  // A binder over the same widgets (a HUD around controls wired on their own) leaves the wired
  // buttons alone: nothing bound twice, only the truly unbound reported.
  EXPECT_EQ(eng::OpBinder("outer.json").Bind("Ok", [&] { oks += 10; }).Apply(root),
            std::vector<std::string>{"Nobody"});
  w.Frame();
  EXPECT_EQ(eng::UI::ClickByName("Ok"), "");
  EXPECT_EQ(eng::UI::ClickByName("Third"), "");
  // A second listener from the outer binder would have made this 11.
  EXPECT_EQ(oks, 1);
  // The bound function gets the part of the operation after the colon. Three entries carry this
  // operation, and only the one pressed reports it.
  EXPECT_EQ(picked, std::vector<std::string>{"entry"});
  // The listener carries the operation's name, as the tools show it.
  EXPECT_EQ(eng::FindWidget<eng::Button>(root, "Ok")->onClick.listeners().at(0).name, "Ok");
  EXPECT_TRUE(eng::FindWidget<eng::Button>(root, "Later")->onClick.empty());
}

TEST(UiLayoutBuild, EveryShippedLayoutLoads) {
  for (const char* name : {"puzzle", "demo", "ads"}) {
    std::string err;
    auto layout = eng::LoadUiLayout(name, &err);
    EXPECT_NE(layout, nullptr) << err;
    // The error text has to stay empty on success, so callers may use it as well as the pointer.
    EXPECT_EQ(err, "");
  }
}

// ---------------------------------------------------------------- in the game

// The shipped layouts copied into a temporary dir the game reads them from.
class LayoutDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests edit these files, so they work on a copy. Without the recursive option, only the
    // files directly in the folder are copied, not those in subfolders.
    fs::copy(std::string(TIGHTSPOT_CONTENT_DIR) + "/ui", temp_.path);
    eng::SetUiLayoutDir(temp_.path);
    // Settings outlive a single test, so they are cleared before and after; a count saved by one
    // test would upset the totals of the next.
    platform::Settings::Clear();
    options_.dataDir = temp_.File("data");
  }
  void TearDown() override {
    // The game is shut down first, while the layout folder and the settings it ran with are still
    // in place.
    app_.reset();
    eng::SetUiLayoutDir("");
    platform::Settings::Clear();
  }
  void Write(const std::string& name, const std::string& text) {
    temp_.Write(name + ".json", text);
  }
  // Replaces the first occurrence of a piece of text in a copied layout and writes the file back.
  // The match is exact, spaces included, so reformatting a shipped layout can break a test. If
  // nothing matches, a failure is recorded and the file is written back unchanged. Edits add up,
  // since each one starts from the file on disk.
  std::string Edit(const std::string& name, const std::string& from, const std::string& to) {
    std::ifstream in(temp_.File(name + ".json"));
    // The extra parentheses keep this line from being read as the declaration of a function.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    Write(name, text);
    return text;
  }
  std::string Launch(const std::string& scene) {
    options_.startScene = scene;
    app_ = std::make_unique<app::GameApp>(options_);
    return app_->Launch();
  }
  std::string TextOf(const std::string& name) {
    eng::GameObject* go = eng::GameObject::Find(name);
    auto* t = go ? go->GetComponent<eng::Text>() : nullptr;
    // A missing object or text gives a marker with the name in it, so a failed comparison says
    // what was missing instead of crashing on a null pointer.
    return t ? t->text : "<no text " + name + ">";
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) app_->Step(1.0f / 60.0f);
  }

  // Members are destroyed in reverse order, so the folder declared first outlasts the game
  // declared last.
  test_support::TempDir temp_;
  app::GameOptions options_;
  std::unique_ptr<app::GameApp> app_;
};

TEST_F(LayoutDirTest, ARefusedLayoutShowsTheErrorPanelAndTheGameGoesOn) {
  // Only the puzzle's layout is broken, so the game can still start in the Demo scene and meet the
  // fault when it changes scene.
  Edit("puzzle", R"("name": "Screens")", R"("name": "Screens", "colour": "red")");
  ASSERT_EQ(Launch("Demo"), "");
  ASSERT_EQ(eng::UI::ClickByName("Count"), "");
  Frames(2);
  ASSERT_EQ(eng::PlayerPrefs::GetInt("DemoCount"), 1);

  ASSERT_TRUE(eng::SceneManager::LoadScene("TrafficJam"));
  Frames(10);
  // The refusal does not stop the scene change: the new scene is the active one, with the error
  // panel in place of its canvas.
  EXPECT_EQ(eng::SceneManager::GetActiveScene()->name(), "TrafficJam");
  std::string shown = TextOf("LayoutErrorText");
  EXPECT_NE(shown.find(temp_.File("puzzle.json") + ": /children/2/colour: unknown key \"colour\""),
            std::string::npos)
      << shown;
  EXPECT_EQ(eng::GameObject::Find("PuzzleCanvas"), nullptr);
  // Nothing of the puzzle came up, and the store is as it was.
  EXPECT_EQ(eng::PlayerPrefs::GetInt("DemoCount"), 1);
  EXPECT_FALSE(eng::PlayerPrefs::HasKey("Hint"));

  // The game goes on: another scene loads and plays.
  ASSERT_TRUE(eng::SceneManager::LoadScene("Demo"));
  Frames(2);
  EXPECT_EQ(eng::UI::ClickByName("Count"), "");
  Frames(2);
  // The count was 1 before the refused scene and goes on to 2, so the store survived both scene
  // changes.
  EXPECT_EQ(TextOf("DemoCountText"), "2");
}

TEST_F(LayoutDirTest, ALayoutThatLostAWidgetTheGameNeedsIsRefusedToo) {
  // The renamed file is still a valid layout, so the parser accepts it. It fails on a second
  // check, for the widgets the game looks up by name.
  Edit("demo", R"("name": "Timer")", R"("name": "Clock")");
  // Launch still reports success, because a refused layout is shown on the screen and not returned
  // as an error.
  ASSERT_EQ(Launch("Demo"), "");
  Frames(2);
  EXPECT_EQ(TextOf("LayoutErrorText"), "Layout refused: " + temp_.File("demo.json") +
                                           ": no widget \"Timer\" (the game needs it)");
  // The demo's other widgets must not appear either: the layout is refused as a whole, not just
  // without the missing part.
  EXPECT_EQ(eng::GameObject::Find("Count"), nullptr);

  // The same for a template the puzzle builds its blocks from.
  Edit("puzzle", R"("BlockBox": {)", R"("Box": {)");
  ASSERT_TRUE(eng::SceneManager::LoadScene("TrafficJam"));
  Frames(2);
  EXPECT_EQ(TextOf("LayoutErrorText"), "Layout refused: " + temp_.File("puzzle.json") +
                                           ": no template \"BlockBox\" (the game needs it)");
  EXPECT_EQ(eng::GameObject::Find("PuzzleCanvas"), nullptr);
}

TEST_F(LayoutDirTest, TheAdsPanelsFallBackToAnErrorThatTakesNoTouches) {
  // The whole file is replaced here: it is valid JSON with the right root, but \"children\" is a
  // number.
  Write("ads", R"({"type": "canvas", "name": "AdsCanvas", "children": 3})");
  ASSERT_EQ(Launch("Demo"), "");
  Frames(2);
  std::string shown = TextOf("LayoutErrorText");
  EXPECT_NE(shown.find("ads.json: /children: expected an array of widgets, found a number"),
            std::string::npos)
      << shown;
  // The error lies over the screen, and the screen below still takes its presses.
  EXPECT_EQ(eng::UI::ClickByName("Count"), "");
  Frames(2);
  EXPECT_EQ(TextOf("DemoCountText"), "1");
}

TEST_F(LayoutDirTest, AReloadReadsTheEditedLayoutAndKeepsTheStore) {
  ASSERT_EQ(Launch("Demo"), "");
  ASSERT_EQ(eng::UI::ClickByName("Count"), "");
  Frames(2);
  EXPECT_EQ(TextOf("Title"), "Tightspot engine demo");

  // The layout is changed on disk while the scene is running; the change shows only after the
  // reload below.
  Edit("demo", "Tightspot engine demo", "Edited title");
  Edit("demo", R"("pos": [0, -120])", R"("pos": [0, -200])");
  ASSERT_EQ(eng::ReloadActiveScene(), "");
  Frames(2);
  EXPECT_EQ(TextOf("Title"), "Edited title");
  EXPECT_EQ(eng::GameObject::Find("Title")->GetComponent<eng::RectTransform>()->anchoredPosition.y,
            -200.0f);
  EXPECT_EQ(TextOf("DemoCountText"), "1");  // the store kept the count

  // A broken edit shows its error; the mended file comes back on the next reload.
  Edit("demo", R"("name": "Timer",)", R"("name": "Timer", "kind": 1,)");
  // The reload succeeds as a scene change even though the layout is refused, so the fault has to
  // be looked for in the error text.
  ASSERT_EQ(eng::ReloadActiveScene(), "");
  Frames(2);
  EXPECT_NE(TextOf("LayoutErrorText").find("unknown key \"kind\""), std::string::npos);
  Edit("demo", R"("kind": 1,)", "");
  ASSERT_EQ(eng::ReloadActiveScene(), "");
  Frames(2);
  EXPECT_EQ(eng::GameObject::Find("LayoutError"), nullptr);
  // Taking out the bad key left the earlier edits in the file, so the edited title returns and not
  // the shipped one.
  EXPECT_EQ(TextOf("Title"), "Edited title");
  // Three reloads, one of them with a refused layout, have neither lost the count nor added to it.
  EXPECT_EQ(eng::PlayerPrefs::GetInt("DemoCount"), 1);
}

}  // namespace
