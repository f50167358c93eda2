/*
 * Checks the pack file, first as shipped and then with small texts made in the tests. A text that
 * breaks as a whole makes the load fail, while a bad level keeps its place in the pack, is marked
 * unplayable and is named in a message. WritePackText is the way back from records to text, and
 * CheckLevel judges the two texts of one level, hints included. SharedClusters finds levels that
 * are one puzzle in different positions. The tables of cases clear or renew the message list
 * before each load, because they count the messages.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>

#include "puzzle/model/board.h"
#include "puzzle/model/cluster_walk.h"
#include "puzzle/model/pack_file.h"
#include "puzzle/model/solver.h"

namespace {

std::string PackPath() {
  return std::string(TIGHTSPOT_CONTENT_DIR) + "/puzzle/packs.json";
}

// The shipped packs load without a message and every level holds up: it parses, its hints
// replay legally and bring the main block out, and they are an optimal solution. Levels get
// harder (or stay as hard) from one to the next through all packs, every level is a puzzle of
// its own (no level can be reached by moves from another), every level of the first layout is
// still shipped with its earlier place, and each pack opens with the stars of the ones before.
TEST(PuzzlePacks, EveryShippedLevelVerifies) {
  puzzle::PackFile file;
  std::vector<std::string> messages;
  ASSERT_TRUE(puzzle::LoadPackFile(PackPath(), &file, &messages));
  // front() is reached only when the check fails, and then the list has an entry: gtest does not
  // evaluate the streamed part of a passing check.
  EXPECT_TRUE(messages.empty()) << messages.front();
  ASSERT_EQ(file.packs.size(), 20u);
  EXPECT_EQ(file.layout, 2);
  std::set<std::string> names;
  std::set<std::pair<int, int>> savedPlaces;
  // The start boards of all packs go into one list, so that the cluster check at the end compares
  // levels across pack borders too.
  std::vector<puzzle::Board> boards;
  puzzle::Solver solver;
  // These are kept across packs, so the first level of a pack is compared with the last level of
  // the pack before.
  int previousMoves = 0, previousStars = -1;
  double previousMean = -1;
  for (size_t p = 0; p < file.packs.size(); ++p) {
    const puzzle::PackRecord& pack = file.packs[p];
    SCOPED_TRACE(pack.nameGameMode);
    EXPECT_FALSE(pack.nameGameMode.empty());
    EXPECT_TRUE(names.insert(pack.nameGameMode).second) << "two packs of one name";
    EXPECT_EQ(pack.idGameMode, static_cast<int>(p));
    if (p == 0) {
      EXPECT_EQ(pack.starRequest, 0);
    } else {
      // Requests must rise strictly. The bound below takes fifty levels at two stars for each
      // earlier pack, so the pack at position 3 may ask for at most 300.
      EXPECT_GT(pack.starRequest, previousStars);
      // A pack must be openable with the stars of the packs before it, at two stars a level.
      EXPECT_LE(pack.starRequest, static_cast<int>(p) * 100);
    }
    previousStars = pack.starRequest;
    // This has to be an ASSERT: the star bound above counts on fifty levels a pack, and the mean
    // below divides by the number of levels.
    ASSERT_EQ(pack.levels.size(), 50u);
    std::vector<int> moves;
    for (size_t i = 0; i < pack.levels.size(); ++i) {
      const puzzle::PackLevel& level = pack.levels[i];
      SCOPED_TRACE("level " + std::to_string(i + 1));
      ASSERT_TRUE(level.playable) << level.error;
      std::vector<BlockInfor> blocks;
      std::vector<HintInfor> hints;
      ASSERT_TRUE(JsonHelper::FromJson(level.data, &blocks));
      ASSERT_TRUE(JsonHelper::FromJson(level.hintData, &hints));
      std::string error;
      auto start = puzzle::Board::Place(blocks, &error);
      ASSERT_TRUE(start) << error;
      boards.push_back(*start);
      // Replay moves the board it is given, so it gets a copy and the solver below still sees the
      // start position.
      puzzle::Board board = *start;
      ASSERT_TRUE(puzzle::ReplayHints(&board, hints, &error)) << error;
      EXPECT_TRUE(board.Solved());
      // back() on an empty list is undefined, so the test must stop here if there are no hints.
      ASSERT_FALSE(hints.empty());
      EXPECT_EQ(hints.back().blockIndex, 0) << "the last step takes the main block out";
      puzzle::SolveResult optimal = solver.Solve(*start);
      // One hint is one move however far the block slides, so the number of hints must equal the
      // solver's count.
      EXPECT_EQ(static_cast<int>(hints.size()), optimal.moves) << start->ToBoardString();
      EXPECT_GE(optimal.moves, 2);
      EXPECT_GE(optimal.moves, previousMoves) << "easier levels come first";
      previousMoves = optimal.moves;
      moves.push_back(optimal.moves);
      if (level.savedPack >= 0) {
        EXPECT_TRUE(savedPlaces.insert({level.savedPack, level.savedStage}).second);
      }
    }
    // The 0.0 makes the sum a double; with a plain 0 the division would be between whole numbers,
    // and close means could come out equal.
    const double mean = std::accumulate(moves.begin(), moves.end(), 0.0) / moves.size();
    EXPECT_GT(mean, previousMean) << "each pack is harder than the one before";
    previousMean = mean;
  }
  EXPECT_EQ(file.packs[0].nameGameMode, "Beginner");
  EXPECT_GE(previousMoves, 51) << "the hardest pack ends at the board's limit";
  // The first layout's five packs of fifty levels, every one of them kept.
  ASSERT_EQ(savedPlaces.size(), 250u);
  // Pairs sort by pack and then by stage, so the two ends of the set are its lowest and highest
  // places. Packs count from 0 and stages from 1, and 5 * 50 gives the 250.
  EXPECT_EQ(*savedPlaces.begin(), std::make_pair(0, 1));
  EXPECT_EQ(*savedPlaces.rbegin(), std::make_pair(4, 50));
  // The pairs hold indices into the joined list: index 120 is level 120 % 50 + 1 = 21 of the pack
  // at position 120 / 50 = 2.
  const auto shared = puzzle::SharedClusters(boards);
  EXPECT_TRUE(shared.empty()) << "level " << shared.front().second + 1
                              << " (counted through all packs) is reachable from level "
                              << shared.front().first + 1;
}

// Two levels a move apart, or a few moves apart, are one puzzle; boards with other blocks or
// blocks in other lanes never are.
TEST(PuzzlePacks, SharedClustersFindsLevelsReachableFromEachOther) {
  auto board = [](const char* text) { return *puzzle::ParseBoardString(text); };
  // In the first board B covers rows 3 and 4 of column 2. One cell up gives the third board, and C
  // one cell to the right then gives the fifth. The second board has no C, and the fourth has B in
  // column 3, which no move can change because B slides only up and down.
  const std::vector<puzzle::Board> boards = {
      board("ooooooooBoooAABoooooCCoooooooooooooo"),  // B below the exit row
      board("ooBoooooBoooAAoooooooooooooooooooooo"),  // B up: no other block, not the same
      board("ooBoooooBoooAAooooooCCoooooooooooooo"),  // B up: reachable from the first
      board("oooooooooBooAAoBooooCCoooooooooooooo"),  // B in another column
      board("ooBoooooBoooAAoooooooCCooooooooooooo"),  // B up, C right: reachable again
  };
  // The third and fifth boards can reach each other as well, but each is paired with the first
  // board of the group, so there is no pair of 2 and 4.
  EXPECT_EQ(puzzle::SharedClusters(boards),
            (std::vector<std::pair<size_t, size_t>>{{0, 2}, {0, 4}}));
}

// The layout number and each level's earlier place survive a write and a read; a bad place is
// reported and dropped, a bad layout read as the first.
TEST(PuzzlePacks, LayoutAndSavedPlacesRoundTrip) {
  puzzle::PackFile file;
  file.layout = 2;
  puzzle::PackRecord pack;
  pack.nameGameMode = "P";
  pack.starRequest = 0;
  puzzle::PackLevel level;
  level.data = R"({"private_ad":[{"blockMain":true,"x":0,"y":3,"width":2,"height":1},{}]})";
  level.hintData = R"({"private_ad":[{"blockIndex":0,"numberMove":4}]})";
  pack.levels.push_back(level);
  // The copy already added has no earlier place and must come back with the default -1; the second
  // one carries pack 4, stage 50.
  level.savedPack = 4;
  level.savedStage = 50;
  pack.levels.push_back(level);
  file.packs.push_back(pack);
  puzzle::PackFile back;
  std::vector<std::string> messages;
  ASSERT_TRUE(puzzle::LoadPackText(puzzle::WritePackText(file), "t.json", &back, &messages));
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(back.layout, 2);
  ASSERT_EQ(back.packs[0].levels.size(), 2u);
  EXPECT_EQ(back.packs[0].levels[0].savedPack, -1);
  EXPECT_EQ(back.packs[0].levels[1].savedPack, 4);
  EXPECT_EQ(back.packs[0].levels[1].savedStage, 50);

  const std::string good = puzzle::WritePackText(file);
  struct Case {
    std::string from, to, says;
  } cases[] = {
      {"\"savedAs\":[4,50]", "\"savedAs\":[4,0]", "\"savedAs\" is not [pack, level]"},
      {"\"savedAs\":[4,50]", "\"savedAs\":\"4_50\"", "\"savedAs\" is not [pack, level]"},
      {"\"layout\":2", "\"layout\":\"two\"", "\"layout\" is not a whole number"},
  };
  // Each text is the sound one with a single change, and the load still succeeds: a bad place does
  // not make the level unplayable. Stage 0 is refused because stages count from 1.
  for (const Case& c : cases) {
    std::string text = good;
    ASSERT_NE(text.find(c.from), std::string::npos);
    text.replace(text.find(c.from), c.from.size(), c.to);
    messages.clear();
    ASSERT_TRUE(puzzle::LoadPackText(text, "t.json", &back, &messages)) << c.to;
    ASSERT_EQ(messages.size(), 1u) << c.to;
    EXPECT_NE(messages[0].find(c.says), std::string::npos) << messages[0];
    EXPECT_EQ(back.packs[0].levels.size(), 2u);
    EXPECT_TRUE(back.packs[0].levels[1].playable);
  }
  // This reads what the last case left behind, so the bad layout must stay last in the table.
  EXPECT_EQ(back.layout, 1);
}

TEST(PuzzlePacks, WritesWhatItReads) {
  puzzle::PackFile file;
  puzzle::PackRecord pack;
  pack.nameGameMode = "Quote \" pack";
  pack.starRequest = 0;
  // The level is flagged playable here, but the loader judges the texts anew, so the flag does not
  // survive the round trip.
  pack.levels.push_back({R"({"private_ad":[]})", R"({"private_ad":[]})", true, ""});
  file.packs.push_back(pack);
  puzzle::PackFile back;
  std::vector<std::string> messages;
  ASSERT_TRUE(puzzle::LoadPackText(puzzle::WritePackText(file), "mem", &back, &messages));
  ASSERT_EQ(back.packs.size(), 1u);
  EXPECT_EQ(back.packs[0].nameGameMode, "Quote \" pack");
  EXPECT_EQ(back.packs[0].starRequest, 0);
  ASSERT_EQ(back.packs[0].levels.size(), 1u);
  EXPECT_EQ(back.packs[0].levels[0].data, R"({"private_ad":[]})");
  EXPECT_FALSE(back.packs[0].levels[0].playable) << "a level without blocks cannot be played";
}

// One pack with a good level between bad ones: each bad level is named and marked unplayable,
// the good ones still load.
TEST(PuzzlePacks, BadLevelsAreMarkedUnplayable) {
  // The raw string keeps its backslashes because this JSON text is itself put inside a JSON string
  // as the level's "data".
  const std::string good =
      R"({\"private_ad\":[{\"blockMain\":true,\"x\":0,\"y\":3,\"width\":2,\"height\":1},{\"blockMain\":false,\"x\":2,\"y\":1,\"width\":1,\"height\":3},{}]})";
  const std::string hints =
      R"({\"private_ad\":[{\"blockIndex\":1,\"numberMove\":-1},{\"blockIndex\":0,\"numberMove\":4}]})";
  struct Case {
    std::string level;
    const char* fragment;  // empty: playable
  } cases[] = {
      {"{\"data\":\"" + good + "\",\"hintData\":\"" + hints + "\"}", ""},
      {R"({"data":"{\"private_ad\":[{\"x\":0,","hintData":"{\"private_ad\":[]}"})",
       "level 2: block text: not valid JSON"},
      {R"({"data":"{\"private_ad\":[{\"y\":3},{\"x\":5,\"width\":2},{}]}","hintData":"{\"private_ad\":[]}"})",
       "level 3: block text: block 1 (x 5, y 0, width 2, height 0) reaches past column 5"},
      {R"({"data":"{\"private_ad\":[{\"y\":3},{\"x\":1,\"y\":3,\"height\":2},{}]}","hintData":"{\"private_ad\":[]}"})",
       "level 4: block text: block 1 (x 1, y 3, width 0, height 2) overlaps block 0"},
      {R"({"data":"{\"private_ad\":[{\"y\":2},{}]}","hintData":"{\"private_ad\":[]}"})",
       "level 5: block text: the main block is in row 2, not in the exit row"},
      {"{\"data\":\"" + good + "\",\"hintData\":\"[]\"}", "level 6: hint text: not a JSON object"},
      {"{\"data\":\"" + good + "\"}", "level 7: no \"hintData\" text"},
      {"17", "level 8: not an object"},
      {"{\"data\":\"" + good + "\",\"hintData\":\"" + hints + "\"}", ""},
  };
  std::string text =
      R"({"packs":[{"nameGameMode":"Test","idGameMode":0,"starRequest":0,"levels":[)";
  for (size_t i = 0; i < std::size(cases); ++i) text += (i ? "," : "") + cases[i].level;
  text += "]}]}";
  puzzle::PackFile file;
  std::vector<std::string> messages;
  ASSERT_TRUE(puzzle::LoadPackText(text, "packs.json", &file, &messages));
  ASSERT_EQ(file.packs.size(), 1u);
  ASSERT_EQ(file.packs[0].levels.size(), std::size(cases));
  // Walks through the messages, which come in level order, one for each bad level; the sound
  // levels add none.
  size_t bad = 0;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const puzzle::PackLevel& level = file.packs[0].levels[i];
    std::string fragment = cases[i].fragment;
    EXPECT_EQ(level.playable, fragment.empty()) << "level " << i + 1 << ": " << level.error;
    if (fragment.empty()) continue;
    ASSERT_LT(bad, messages.size());
    const std::string& m = messages[bad++];
    // rfind with position 0 tests for a prefix: the message must open with the file, the pack's
    // name and its position.
    EXPECT_EQ(m.rfind("packs.json: pack \"Test\" (0), ", 0), 0u) << m;
    EXPECT_NE(m.find(fragment), std::string::npos) << m;
  }
  EXPECT_EQ(bad, messages.size());
}

TEST(PuzzlePacks, FileProblems) {
  struct Case {
    std::string text;
    bool loads;
    const char* fragment;
  } cases[] = {
      {"", false, "f.json: not valid JSON"},
      {R"({"levels":[]})", false, "no \"packs\" array"},
      {R"({"packs":[{"nameGameMode":"A","idGameMode":3,"starRequest":0,"levels":[]}]})", true,
       "\"idGameMode\" is 3 but the pack is at position 0"},
      {R"({"packs":[{"nameGameMode":"A","idGameMode":0,"starRequest":"x","levels":[]}]})", true,
       "\"starRequest\" is not an integer"},
      {R"({"packs":[{"nameGameMode":"A","idGameMode":0}]})", true, "no \"levels\" array"},
      {R"({"packs":[5]})", true, "pack 0 is not an object"},
  };
  // Where the load succeeds the pack is kept and its id is its position: the 3 in the third case
  // comes back as 0, and even the bare 5 leaves a record.
  for (const Case& c : cases) {
    puzzle::PackFile file;
    std::vector<std::string> messages;
    EXPECT_EQ(puzzle::LoadPackText(c.text, "f.json", &file, &messages), c.loads) << c.text;
    ASSERT_EQ(messages.size(), 1u) << c.text;
    EXPECT_NE(messages[0].find(c.fragment), std::string::npos) << messages[0];
    if (c.loads) {
      ASSERT_EQ(file.packs.size(), 1u);
      EXPECT_EQ(file.packs[0].idGameMode, 0);
    }
  }
  puzzle::PackFile file;
  std::vector<std::string> messages;
  EXPECT_FALSE(puzzle::LoadPackFile("/nonexistent/packs.json", &file, &messages));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("/nonexistent/packs.json: cannot be read"), std::string::npos);
}

// The shapes a fault campaign sent: where the whole file breaks, bytes after a NUL, a huge
// pack name quoted in every level's message.
TEST(PuzzlePacks, WholeFileErrorsSayWhereAndNothingHidesBehindANul) {
  using namespace std::string_literals;
  struct Case {
    // This must be a std::string, as a const char* would end at the NUL and lose the bytes after
    // it.
    std::string text;
    const char* says;
  } cases[] = {
      {"{\"packs\": [\n  {\"levels\": [}]}", "f.json: not valid JSON: line 2, column 15: "},
      {"{\"packs\":[]}\0{{{{"s, "f.json: not valid JSON: line 1, column 13: a NUL byte"},
      {"{\"packs\":[]}\n{\"packs\":[]}", "f.json: not valid JSON: line 2, column 1: "},
      {std::string(100000, '[') + std::string(100000, ']'),
       "f.json: not valid JSON: line 1, column 65: nested deeper than 64"},
  };
  // Columns count from 1. The object before the NUL is 12 characters long, so the NUL is column
  // 13; in the last case the 65th open bracket is the first one beyond 64 levels.
  for (const Case& c : cases) {
    puzzle::PackFile file;
    std::vector<std::string> messages;
    EXPECT_FALSE(puzzle::LoadPackText(c.text, "f.json", &file, &messages)) << c.says;
    ASSERT_EQ(messages.size(), 1u) << c.says;
    EXPECT_EQ(messages[0].rfind(c.says, 0), 0u) << messages[0];
    EXPECT_TRUE(file.packs.empty());
  }
}

TEST(PuzzlePacks, MessagesQuoteAHugePackNameShortened) {
  const std::string name(1 << 20, 'N');
  std::string text = R"({"packs":[{"nameGameMode":")" + name + R"(","idGameMode":0,"levels":[)";
  for (int i = 0; i < 50; ++i) text += std::string(i ? "," : "") + "17";
  text += "]}]}";
  puzzle::PackFile file;
  std::vector<std::string> messages;
  ASSERT_TRUE(puzzle::LoadPackText(text, "big.json", &file, &messages));
  ASSERT_EQ(messages.size(), 50u);
  size_t total = 0;
  for (const std::string& m : messages) total += m.size();
  // The name is 2^20 bytes long, so quoting it whole in 50 messages would take over 50 million
  // bytes; the bound allows 10,000 for all of them together.
  EXPECT_LT(total, 50u * 200u) << messages[0];
  EXPECT_NE(messages[49].find("more bytes)\" (0), level 50: not an object"), std::string::npos)
      << messages[49];
  EXPECT_EQ(file.packs[0].nameGameMode, name);  // the record keeps the whole name
}

// A hint step is bounded at load: no block slides further than the board allows.
TEST(PuzzlePacks, HintStepsBeyondTheBoardAreRefusedAtLoad) {
  const char* blocks = R"({"private_ad":[{"blockMain":true,"x":0,"y":3,"width":2,"height":1},)"
                       R"({"blockMain":false,"x":2,"y":1,"width":1,"height":3},{}]})";
  // The lowest int is written as a difference because 2147483648 is past the int range. The limit
  // of 4 is the board's 6 cells less the 2 of the shortest block, so 5 and -5 are the nearest
  // steps to be refused.
  for (int move : {5, -5, 2147483647, -2147483647 - 1}) {
    std::string hints =
        R"({"private_ad":[{"blockIndex":1,"numberMove":)" + std::to_string(move) + "}]}";
    puzzle::LevelCheck check = puzzle::CheckLevel(blocks, hints);
    EXPECT_FALSE(check.ok) << move;
    // Steps count from 0 in this message, while those of ReplayHints count from 1.
    EXPECT_EQ(check.error, "hint text: step 0 moves " + std::to_string(move) +
                               " cells, more than the 4 a block can move");
    std::vector<BlockInfor> b;
    std::vector<HintInfor> h;
    EXPECT_EQ(puzzle::ParseLevelTexts(blocks, hints, &b, &h), check.error);
  }
  // The largest step a block can make is still allowed.
  EXPECT_TRUE(puzzle::CheckLevel(blocks, R"({"private_ad":[{"blockIndex":1,"numberMove":-1},)"
                                         R"({"blockIndex":0,"numberMove":4}]})")
                  .ok);
}

TEST(PuzzlePacks, CheckLevelFindsHintsThatDoNotHoldUp) {
  const char* blocks = R"({"private_ad":[{"blockMain":true,"x":0,"y":3,"width":2,"height":1},)"
                       R"({"blockMain":false,"x":2,"y":1,"width":1,"height":3},{}]})";
  struct Case {
    const char* hints;
    const char* fragment;  // empty: sound
  } cases[] = {
      {R"({"private_ad":[{"blockIndex":1,"numberMove":-1},{"blockIndex":0,"numberMove":4}]})", ""},
      {R"({"private_ad":[{"blockIndex":1,"numberMove":-1}]})", "not at the exit"},
      {R"({"private_ad":[{"blockIndex":0,"numberMove":4}]})", "step 1 of 1 moves block 0 by 4"},
      {R"({"private_ad":[{"blockIndex":1,"numberMove":2},{"blockIndex":1,"numberMove":-3},)"
       R"({"blockIndex":0,"numberMove":4}]})",
       "the hints take 3 moves but the level can be solved in 2"},
  };
  // Block 1 starts in rows 1 to 3. In the last case it goes up 2 to rows 3 to 5 and down 3 to rows
  // 0 to 2 before the main block leaves: legal, but one move more than going down by 1 at once.
  for (const Case& c : cases) {
    puzzle::LevelCheck check = puzzle::CheckLevel(blocks, c.hints);
    EXPECT_EQ(check.ok, std::string(c.fragment).empty()) << c.hints << ": " << check.error;
    // An empty fragment is found in any string, so for the sound case only the check of ok above
    // counts.
    EXPECT_NE(check.error.find(c.fragment), std::string::npos) << check.error;
    // The optimal count is filled in even when the hints fail.
    EXPECT_EQ(check.optimalMoves, 2);
  }
}

}  // namespace
