/*
 * Checks how level texts become records and placed blocks. The JSON helper turns a text with one
 * "private_ad" array into block or hint records and back, Level loads both texts of a level, and
 * the board code places and validates the records. A block list ends with an element that is not
 * placed, so a level of two blocks has three records and several cases end in {}. The validating
 * functions return the problem as text, and an empty string means that none was found.
 */
#include <gtest/gtest.h>

#include "puzzle/model/board.h"
#include "puzzle/model/level_format.h"

namespace {

// The example level: the main block in row 3 and a vertical block in its way.
constexpr const char* kExampleBlocks =
    R"({"private_ad":[{"blockMain":true,"x":0,"y":3,"width":2,"height":1},)"
    R"({"blockMain":false,"x":2,"y":1,"width":1,"height":3},)"
    R"({"blockMain":false,"x":0,"y":0,"width":1,"height":1}]})";
// Block 1 covers rows 1 to 3 of column 2; one cell down frees row 3, and the main block then
// slides from column 0 to 4.
constexpr const char* kExampleHints =
    R"({"private_ad":[{"blockIndex":1,"numberMove":-1},{"blockIndex":0,"numberMove":4}]})";

TEST(PuzzleLevelFormat, ReadsAndWritesTheWrapperForm) {
  std::vector<BlockInfor> blocks;
  ASSERT_TRUE(JsonHelper::FromJson(kExampleBlocks, &blocks));
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[1], (BlockInfor{false, 2, 1, 1, 3}));
  // The text must come back byte for byte, which fixes the member order and allows no extra
  // spaces.
  EXPECT_EQ(JsonHelper::ToJson(blocks), kExampleBlocks);

  std::vector<HintInfor> hints;
  ASSERT_TRUE(JsonHelper::FromJson(kExampleHints, &hints));
  EXPECT_EQ(hints, (std::vector<HintInfor>{{1, -1}, {0, 4}}));
  EXPECT_EQ(JsonHelper::ToJson(hints), kExampleHints);
  EXPECT_EQ(JsonHelper::ToJson(std::vector<HintInfor>{}), R"({"private_ad":[]})");
}

TEST(PuzzleLevelFormat, AbsentMembersKeepDefaultsAndOthersAreIgnored) {
  std::vector<BlockInfor> blocks;
  ASSERT_TRUE(JsonHelper::FromJson(
      R"({"private_ad":[{"x":1,"y":3,"colour":"red"},{"height":2,"width":1}],"other":1})",
      &blocks));
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0], (BlockInfor{false, 1, 3, 0, 0}));
  EXPECT_EQ(blocks[1], (BlockInfor{false, 0, 0, 1, 2}));
}

TEST(PuzzleLevelFormat, RefusesTextsThatDoNotParse) {
  struct Case {
    const char* text;
    const char* fragment;
  } cases[] = {
      {"", "not valid JSON"},
      {R"({"private_ad":[{"x":1})", "not valid JSON"},
      {R"([{"x":1}])", "not a JSON object"},
      {R"({"blocks":[]})", "no \"private_ad\""},
      {R"({"private_ad":{"x":1}})", "not an array"},
      {R"({"private_ad":[{"x":1},7]})", "element 1 is not an object"},
      {R"({"private_ad":[{"x":"1"}]})", "\"x\" is not an integer"},
      {R"({"private_ad":[{"y":1.5}]})", "\"y\" is not an integer"},
      {R"({"private_ad":[{"width":4294967296}]})", "\"width\" is out of range"},
      {R"({"private_ad":[{"blockMain":1}]})", "\"blockMain\" is not a boolean"},
  };
  // The width 4294967296 is 2^32, which would become 0 if cut to 32 bits, so it has to be refused
  // before it is narrowed.
  for (const Case& c : cases) {
    // The list starts with one record, so that a list cleared before the parse failed would show
    // in the size check.
    std::vector<BlockInfor> blocks{BlockInfor{true, 1, 1, 1, 1}};
    std::string error;
    EXPECT_FALSE(JsonHelper::FromJson(c.text, &blocks, &error)) << c.text;
    EXPECT_NE(error.find(c.fragment), std::string::npos) << c.text << " -> " << error;
    EXPECT_EQ(blocks.size(), 1u) << "a failed parse must leave the list alone: " << c.text;
  }
  std::vector<HintInfor> hints;
  std::string error;
  EXPECT_FALSE(JsonHelper::FromJson(R"({"private_ad":[{"numberMove":true}]})", &hints, &error));
  EXPECT_NE(error.find("\"numberMove\" is not an integer"), std::string::npos) << error;
}

TEST(PuzzleLevelFormat, DerivedValuesAndKinds) {
  struct Case {
    BlockInfor record;
    bool horizontal;
    puzzle::BlockKind kind;
  } cases[] = {
      {{false, 0, 0, 1, 3}, false, puzzle::BlockKind::kVertical3},
      {{false, 0, 0, 1, 2}, false, puzzle::BlockKind::kVertical2},
      {{false, 0, 0, 3, 3}, true, puzzle::BlockKind::kHorizontal3},
      {{false, 0, 0, 4, 1}, true, puzzle::BlockKind::kHorizontal2},
      {{false, 0, 0, 2, 1}, true, puzzle::BlockKind::kHorizontal2},
      {{false, 0, 0, 1, 4}, false, puzzle::BlockKind::kVertical3},
      {{true, 0, 0, 1, 3}, false, puzzle::BlockKind::kMain},
  };
  for (const Case& c : cases) {
    // True means lying along a row here, whatever the method's name suggests: widths 2, 3 and 4
    // give true and width 1 gives false, and a 3 by 3 record counts as horizontal. For the kind,
    // the main flag outranks the shape, so a 1 by 3 main record is still kMain.
    EXPECT_EQ(c.record.IsPortrait(), c.horizontal);
    EXPECT_EQ(puzzle::GetBlockType(c.record), c.kind);
  }
  EXPECT_EQ(puzzle::KindLength(puzzle::BlockKind::kHorizontal2), 2);  // 4 wide still 2 cells
  // A main record's own sizes are not used: 1 by 3 is reported as 2 by 1.
  BlockInfor main{true, 0, 3, 1, 3};
  EXPECT_EQ(main.GetWidth(), 2);
  EXPECT_EQ(main.GetHeight(), 1);
  EXPECT_EQ(main.GetImagePosition(), 0);
  BlockInfor truck{false, 0, 0, 1, 3};
  EXPECT_EQ(truck.GetMax(), 3);
  EXPECT_EQ(truck.GetImagePosition(), 2);
  EXPECT_EQ(truck.GetWidth(), 1);
}

TEST(PuzzleLevelFormat, LoadingTwiceDoesNotDuplicate) {
  Level level;
  level.data = kExampleBlocks;
  level.hintData = kExampleHints;
  ASSERT_TRUE(level.Load());
  // The second load must replace the lists of the first; appending would give 6 blocks and 4
  // hints.
  ASSERT_TRUE(level.Load());
  EXPECT_EQ(level.levelData.blockInfors.size(), 3u);
  EXPECT_EQ(level.hintContainer.hints.size(), 2u);
  EXPECT_EQ(level.levelData.GetData(), kExampleBlocks);

  Level bad;
  bad.data = "{";
  bad.hintData = kExampleHints;
  std::string error;
  // A bad block text makes the load fail, but the hint text is still read, so its two steps are
  // there.
  EXPECT_FALSE(bad.Load(&error));
  EXPECT_NE(error.find("block text: not valid JSON"), std::string::npos) << error;
  EXPECT_TRUE(bad.levelData.blockInfors.empty());
  EXPECT_EQ(bad.hintContainer.hints.size(), 2u);
}

// The board places n - 1 blocks of an n-element list and forces element 0 to be the main block.
TEST(PuzzleLevelFormat, PlacementReadsAllButTheTrailingElement) {
  std::vector<BlockInfor> blocks{{false, 0, 3, 2, 1}, {false, 7, 0, 1, 2}, {false, 9, 9, 9, 9}};
  auto board = puzzle::Board::Place(blocks);
  ASSERT_TRUE(board);
  ASSERT_EQ(board->BlockCount(), 2);
  EXPECT_TRUE(board->Block(0).main());
  EXPECT_EQ(board->Block(1).x, 5);  // x above 5 is placed at 5
  // The same rules are now written into the records themselves: x goes from 7 to 5, while the 9s
  // of the trailing element stay.
  puzzle::Board::ApplyPlacementRules(&blocks);
  EXPECT_TRUE(blocks[0].blockMain);
  EXPECT_EQ(blocks[1].x, 5);
  EXPECT_EQ(blocks[2], (BlockInfor{false, 9, 9, 9, 9})) << "the trailing element is never read";
}

TEST(PuzzleLevelFormat, ValidationNamesTheProblem) {
  struct Case {
    const char* name;
    std::vector<BlockInfor> blocks;
    const char* fragment;  // empty: sound
  } cases[] = {
      {"example", {{true, 0, 3, 2, 1}, {false, 2, 1, 1, 3}, {}}, ""},
      {"empty", {}, "no blocks"},
      {"only trailing", {{true, 0, 3, 2, 1}}, "no blocks"},
      {"main outside exit row", {{true, 0, 2, 2, 1}, {}}, "not in the exit row"},
      {"main clamped into row 5", {{true, 0, 7, 2, 1}, {}}, "in row 5"},
      {"past column 5", {{true, 0, 3, 2, 1}, {false, 4, 0, 3, 1}, {}}, "reaches past column 5"},
      {"clamped past column 5",
       {{true, 0, 3, 2, 1}, {false, 8, 0, 2, 1}, {}},
       "reaches past column 5"},
      {"past row 5", {{true, 0, 3, 2, 1}, {false, 0, 4, 1, 3}, {}}, "reaches past row 5"},
      {"negative", {{true, 0, 3, 2, 1}, {false, -1, 0, 1, 2}, {}}, "negative coordinate"},
      {"overlap",
       {{true, 0, 3, 2, 1}, {false, 1, 2, 1, 2}, {}},
       "block 1 (x 1, y 2, width 1, height 2) overlaps block 0 at column 1, row 3"},
      {"second main", {{true, 0, 3, 2, 1}, {true, 0, 0, 2, 1}, {}}, "only block 0"},
  };
  // Coordinates that are too large are clamped before the check: y 7 is reported as row 5, and x 8
  // becomes 5, from where a width of 2 still passes the last column. A negative one is refused
  // instead.
  for (const Case& c : cases) {
    std::string error = puzzle::ValidateBlocks(c.blocks);
    // An empty fragment is found in any string, so a sound case needs a comparison of its own.
    if (std::string(c.fragment).empty()) {
      EXPECT_EQ(error, "") << c.name;
    } else {
      EXPECT_NE(error.find(c.fragment), std::string::npos) << c.name << " -> " << error;
    }
  }
}

TEST(PuzzleLevelFormat, LevelTextsAreCheckedTogether) {
  std::vector<BlockInfor> blocks;
  std::vector<HintInfor> hints;
  EXPECT_EQ(puzzle::ParseLevelTexts(kExampleBlocks, kExampleHints, &blocks, &hints), "");
  struct Case {
    const char* hints;
    const char* fragment;
  } cases[] = {
      {"nope", "hint text: not valid JSON"},
      {R"({"private_ad":[{"blockIndex":2,"numberMove":1}]})", "names block 2"},
      {R"({"private_ad":[{"blockIndex":-1,"numberMove":1}]})", "names block -1"},
      {R"({"private_ad":[{"blockIndex":0}]})", "moves no cell"},
  };
  // Index 2 is refused because the third record is the trailing one and only blocks 0 and 1 are
  // placed. A step without "numberMove" keeps the default 0 and so moves nothing.
  for (const Case& c : cases) {
    std::string error = puzzle::ParseLevelTexts(kExampleBlocks, c.hints, &blocks, &hints);
    EXPECT_NE(error.find(c.fragment), std::string::npos) << c.hints << " -> " << error;
  }
  // Both records start at column 0, row 3, so block 1 collides with the main block; the hint text
  // is sound, which leaves only the block text to blame.
  EXPECT_NE(puzzle::ParseLevelTexts(R"({"private_ad":[{"y":3},{"y":3},{}]})", kExampleHints,
                                    &blocks, &hints)
                .find("block text: block 1"),
            std::string::npos);
}

}  // namespace
