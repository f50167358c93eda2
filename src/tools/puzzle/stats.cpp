/*
 * Loads a pack file, checks its levels on several threads and reports the outcome as text and, on
 * request, as a picture. Stats drives the run: Measure turns the file into one PackRow per pack,
 * Stats lists the unsound levels on the error stream, and PrintTable and Plot then read the same
 * rows. Rows keep the file's order of packs and levels, so one index pair addresses both a result
 * and its source. An unsound level does not stop the report but makes the exit status 1.
 */
#include "tools/puzzle/stats.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <iostream>
#include <thread>
#include <vector>

#include "puzzle/model/pack_file.h"
#include "tools/common/picture.h"
#include "util/json_read.h"

namespace puzzle_tool {

namespace {

using tools::Picture;
using tools::Rgb;

// One colour per pack, repeated after the sixth.
constexpr Rgb kPackColours[] = {{86, 180, 233}, {0, 158, 115}, {240, 228, 66},
                                {230, 159, 0},  {213, 94, 0},  {204, 121, 167}};

// The defaults describe a level that never reached the solver. Moves and soundness are kept apart,
// so a solved level can still be marked unsound.
struct LevelRow {
  int moves = -1;  // optimal moves, -1 when the level cannot be solved or read
  bool sound = false;
  std::string problem;
};

struct PackRow {
  std::string name;
  int starRequest = 0;
  std::vector<LevelRow> levels;
};

// Every level's check, solved on a few threads.
std::vector<PackRow> Measure(const puzzle::PackFile& file) {
  std::vector<PackRow> rows;
  std::vector<std::pair<size_t, size_t>> jobs;
  for (size_t p = 0; p < file.packs.size(); ++p) {
    const puzzle::PackRecord& pack = file.packs[p];
    // Each row gets its full set of levels before a thread starts, so the vectors do not grow
    // later and references into them stay valid.
    rows.push_back({util::Clip(pack.nameGameMode), pack.starRequest,
                    std::vector<LevelRow>(pack.levels.size())});
    for (size_t i = 0; i < pack.levels.size(); ++i) jobs.push_back({p, i});
  }
  std::atomic<size_t> next{0};
  auto work = [&] {
    // fetch_add gives each job index to one worker, whatever the pack sizes, and a worker stops at
    // the first index past the end. No lock is needed on rows because no two jobs share a
    // LevelRow.
    for (size_t j; (j = next.fetch_add(1)) < jobs.size();) {
      auto [p, i] = jobs[j];
      const puzzle::PackLevel& level = file.packs[p].levels[i];
      LevelRow& row = rows[p].levels[i];
      if (!level.playable) {
        row.problem = level.error;
        continue;
      }
      puzzle::LevelCheck check = puzzle::CheckLevel(level.data, level.hintData);
      row.moves = check.optimalMoves;
      row.sound = check.ok;
      row.problem = check.error;
    }
  };
  // hardware_concurrency may return 0, which the clamp raises to 1; the inner max keeps the upper
  // bound from falling below the lower one when there are no jobs. With 16 cores and 5 jobs this
  // gives 5.
  const int threads = static_cast<int>(
      std::clamp<size_t>(std::thread::hardware_concurrency(), 1, std::max<size_t>(jobs.size(), 1)));
  std::vector<std::thread> pool;
  // Counting starts at 1 because the calling thread works too: 8 workers at most, 7 of them in the
  // pool.
  for (int t = 1; t < std::min(threads, 8); ++t) pool.emplace_back(work);
  work();
  // The workers use locals of this function by reference, so they must end before it returns.
  for (auto& t : pool) t.join();
  return rows;
}

std::string Pad(std::string s, size_t width, bool right = false) {
  if (s.size() >= width) return s;
  return right ? std::string(width - s.size(), ' ') + s : s + std::string(width - s.size(), ' ');
}

void PrintTable(const std::vector<PackRow>& rows) {
  std::cout << Pad("pack", 14) << Pad("levels", 7, true) << Pad("min", 6, true)
            << Pad("median", 8, true) << Pad("max", 6, true) << Pad("mean", 7, true)
            << Pad("stars to open", 15, true) << Pad("stars before", 14, true) << "\n";
  // Three stars per level of the packs already printed, solvable or not: after packs of 10 and 20
  // levels the third shows 90.
  int starsBefore = 0;
  for (const PackRow& pack : rows) {
    std::vector<int> moves;
    for (const LevelRow& l : pack.levels)
      if (l.moves >= 0) moves.push_back(l.moves);
    std::sort(moves.begin(), moves.end());
    std::string lo = "-", mid = "-", hi = "-", mean = "-";
    if (!moves.empty()) {
      lo = std::to_string(moves.front());
      hi = std::to_string(moves.back());
      // An even count takes the upper middle value: 4, 6, 8, 10 gives 8.
      mid = std::to_string(moves[moves.size() / 2]);
      double sum = 0;
      for (int m : moves) sum += m;
      char text[32];
      std::snprintf(text, sizeof text, "%.1f", sum / static_cast<double>(moves.size()));
      mean = text;
    }
    std::cout << Pad(pack.name, 14) << Pad(std::to_string(pack.levels.size()), 7, true)
              << Pad(lo, 6, true) << Pad(mid, 8, true) << Pad(hi, 6, true) << Pad(mean, 7, true)
              << Pad(std::to_string(pack.starRequest), 15, true)
              << Pad(std::to_string(starsBefore), 14, true) << "\n";
    starsBefore += 3 * static_cast<int>(pack.levels.size());
  }
  std::cout << "\noptimal moves of every level, in pack order:\n";
  for (const PackRow& pack : rows) {
    std::cout << pack.name << ":";
    for (const LevelRow& l : pack.levels)
      std::cout << ' ' << (l.moves >= 0 ? std::to_string(l.moves) : "?");
    std::cout << "\n";
  }
}

bool Plot(const std::vector<PackRow>& rows, const std::string& source, const std::string& path) {
  size_t total = 0;
  int top = 10;
  for (const PackRow& pack : rows) {
    total += pack.levels.size();
    for (const LevelRow& l : pack.levels) top = std::max(top, l.moves);
  }
  // Rounds up to a multiple of ten: 37 gives 40 and 40 stays 40. Starting from 10 keeps yOf from
  // dividing by zero.
  top = (top + 9) / 10 * 10;
  const int left = 60, right = 20, upper = 84, lower = 40;
  // 400 levels get bars 5 pixels wide, 100 are held to 12, and beyond 2000 the bars stay at 1 and
  // the picture widens.
  const int bar = std::clamp(2000 / std::max<int>(static_cast<int>(total), 1), 1, 12);
  const int plotW = bar * static_cast<int>(std::max<size_t>(total, 1));
  const int plotH = 360;
  const int w = left + plotW + right, h = upper + plotH + lower;
  const Rgb ground{24, 26, 32}, grid{56, 60, 70}, ink{225, 228, 235}, dim{150, 155, 165};
  Picture pic(w, h, ground);
  // Picture rows count downwards: with top at 40, 10 moves map to 84 + 360 - 90 = 354.
  auto yOf = [&](int moves) { return upper + plotH - moves * plotH / top; };

  pic.Text(left, 10, "Optimal moves per level - " + source, ink);
  for (int m = 0; m <= top; m += 10) {
    const int y = yOf(m);
    pic.FillRect(left, y, left + plotW, y + 1, grid);
    const std::string label = std::to_string(m);
    pic.Text(left - 8 - Picture::TextWidth(label), y - 6, label, dim);
  }
  size_t at = 0;
  for (size_t p = 0; p < rows.size(); ++p) {
    const PackRow& pack = rows[p];
    const Rgb colour = kPackColours[p % std::size(kPackColours)];
    const int x0 = left + static_cast<int>(at) * bar;
    for (size_t i = 0; i < pack.levels.size(); ++i) {
      const LevelRow& l = pack.levels[i];
      const int x = x0 + static_cast<int>(i) * bar;
      const int gap = bar >= 3 ? 1 : 0;
      if (l.moves < 0) {
        // A level that cannot be solved or read: a red mark under the axis.
        pic.FillRect(x, upper + plotH + 2, x + bar - gap, upper + plotH + 8, {220, 40, 40});
        continue;
      }
      // A solved but unsound level keeps its bar height and only turns red.
      pic.FillRect(x, yOf(l.moves), x + bar - gap, upper + plotH,
                   l.sound ? colour : Rgb{220, 40, 40});
    }
    if (p > 0) pic.FillRect(x0 - 1, upper - 40, x0, upper + plotH, dim);
    // Many packs leave little room over each: smaller letters and the short form then.
    const int room = static_cast<int>(pack.levels.size()) * bar - 6;
    const std::string opens = "opens at " + std::to_string(pack.starRequest) + " stars";
    if (Picture::TextWidth(pack.name) <= room && Picture::TextWidth(opens) <= room) {
      pic.Text(x0 + 4, upper - 38, pack.name, colour);
      pic.Text(x0 + 4, upper - 20, opens, dim);
    } else {
      // The cut stops at one byte, so a pack too narrow for its name still gets a mark.
      std::string name = pack.name;
      while (name.size() > 1 && Picture::TextWidth(name, 1) > room) name.pop_back();
      pic.Text(x0 + 4, upper - 36, name, colour, 1);
      pic.Text(x0 + 4, upper - 22, std::to_string(pack.starRequest) + " stars", dim, 1);
    }
    at += pack.levels.size();
  }
  pic.FillRect(left, upper + plotH, left + plotW, upper + plotH + 1, ink);
  pic.Text(left, upper + plotH + 14, "level, pack by pack (" + std::to_string(total) + ")", dim);
  return pic.Save(path);
}

}  // namespace

int Stats(const std::string& path, const std::string& plotPath) {
  puzzle::PackFile file;
  std::vector<std::string> messages;
  if (!puzzle::LoadPackFile(path, &file, &messages)) {
    for (const std::string& m : messages) std::cerr << "tightspot-puzzle stats: " << m << "\n";
    return 1;
  }
  std::vector<PackRow> rows = Measure(file);
  int problems = 0;
  for (size_t p = 0; p < rows.size(); ++p) {
    for (size_t i = 0; i < rows[p].levels.size(); ++i) {
      const LevelRow& l = rows[p].levels[i];
      if (l.sound) continue;
      ++problems;
      std::cerr << "tightspot-puzzle stats: " << path << ": " << puzzle::PackLabel(file.packs[p], p)
                << ", level " << i + 1 << ": " << l.problem << "\n";
    }
  }
  PrintTable(rows);
  if (!plotPath.empty()) {
    // Without a slash find_last_of returns npos, and npos + 1 wraps to 0, so the whole path goes
    // into the title.
    if (!Plot(rows, path.substr(path.find_last_of('/') + 1), plotPath)) {
      std::cerr << "tightspot-puzzle stats: cannot write " << plotPath << "\n";
      return 1;
    }
    std::cout << "plot: " << plotPath << "\n";
  }
  return problems ? 1 : 0;
}

}  // namespace puzzle_tool
