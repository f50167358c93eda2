/*
 * Grows a pool of sliding-block clusters, a cluster being the positions joined by moves, and turns
 * it into packs of levels that rise in difficulty. WalkClusters analyses the seed levels, then in
 * each round takes the hardest unexpanded clusters from Pool::Frontier, has Expand search boards
 * one block away on several threads, and merges the finds through Pool::Add. Cluster identity is
 * the hash from IdOf, the same whichever position the search began at, and it keeps duplicates
 * out. A run can be saved between rounds and resumed under the same fingerprint. After the rounds,
 * levels are chosen by move count, solved again as a cross-check, sorted and cut into packs.
 */
#include "puzzle/model/cluster_walk.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <thread>
#include <unordered_set>

#include "puzzle/model/solver.h"
#include "util/file_write.h"

namespace puzzle {

// The star requests are derived from the number of names, so the two lists have equal length,
// which WalkClusters requires. Fields not set here keep the defaults of WalkPlan.
WalkPlan DefaultWalkPlan() {
  WalkPlan plan;
  // The curve's words: the first layout's names where their difficulty now lies.
  plan.names = {"Beginner",    "Starter",    "Easy",       "Casual",   "Medium",
                "Side Street", "Back Alley", "Car Park",   "Advanced", "Loading Bay",
                "Garage",      "Expert",     "Harbour",    "Station",  "Rush Hour",
                "Gridlock",    "Master",     "Bottleneck", "Deadlock", "Grandmaster"};
  plan.starRequests = StarPace(static_cast<int>(plan.names.size()), plan.levelsPerPack);
  return plan;
}

// Stars asked for before each pack: a share of the three stars per level that the earlier packs
// can give, rounded to tens. The share grows from 0.2 at pack 1 to its ceiling of 0.6 at pack 7.
// With 30 levels per pack, pack 1 has 90 earlier stars, 0.2 of that is 18, and the request is 20.
std::vector<int> StarPace(int packs, int levelsPerPack) {
  std::vector<int> stars;
  for (int p = 0; p < packs; ++p) {
    const double share = std::min(0.6, 0.2 + (p - 1) / 15.0);
    const double earlier = 3.0 * levelsPerPack * p;
    stars.push_back(p == 0 ? 0 : static_cast<int>(std::lround(share * earlier / 10.0)) * 10);
  }
  return stars;
}

namespace {

// Neighbour clusters larger than this are passed over: the hard ones are small (the shipped
// 35-move and harder levels' clusters hold at most 25,000 positions), and a loose board with
// a block taken away can have hundreds of thousands.
constexpr size_t kClusterCap = 20000;
// Pool clusters this hard or harder are all kept; easier ones up to keepPerMoveCount each.
constexpr int kKeepAllFrom = 20;
// Number of move-count buckets. Counts are clamped to 0 to 63 before they index a bucket, so the
// last one also takes anything harder.
constexpr int kTopMoves = 64;

// Each step can be undone in 64-bit arithmetic (the multipliers are odd), so two different inputs
// never give the same output.
uint64_t Mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// The calls are nested so that each field's place matters: exchanging two field values changes
// what is hashed.
uint64_t HashOf(const Canon& c) {
  return Mix(c.h ^ Mix(c.v ^ Mix(c.l3)));
}

// The block's cells as a bit mask, bit y * 6 + x. A horizontal two-cell block at (4, 3) sets bits
// 22 and 23. Two blocks overlap exactly when their masks share a bit, provided both lie on the
// board.
uint64_t Cells(const PlacedBlock& b) {
  uint64_t occ = 0;
  for (int i = 0; i < b.length(); ++i) {
    const int x = b.horizontal() ? b.x + i : b.x;
    const int y = b.horizontal() ? b.y : b.y + i;
    occ |= uint64_t{1} << (y * kGridWidth + x);
  }
  return occ;
}

// Every board one block away from `board`: a block removed, a block put elsewhere in its
// lane, a block added where there is room (never a horizontal one in the exit row, where it
// would stand in the main block's way for good). In a fixed order.
void Neighbours(const Board& board, std::vector<Board>* out) {
  out->clear();
  const std::vector<PlacedBlock>& blocks = board.Blocks();
  const int n = static_cast<int>(blocks.size());
  uint64_t occ = 0;
  for (const PlacedBlock& b : blocks) occ |= Cells(b);
  auto emit = [&](const std::vector<PlacedBlock>& list) {
    // Place rules are left to FromBlocks; a layout it refuses is dropped silently.
    if (auto b = Board::FromBlocks(list)) out->push_back(*b);
  };
  // Starts at 1 because block 0 is the main block, which is neither removed nor put elsewhere.
  for (int k = 1; k < n; ++k) {
    std::vector<PlacedBlock> list = blocks;
    list.erase(list.begin() + k);
    // At least one block must remain beside the main one.
    if (list.size() >= 2) emit(list);
    // The block's own cells are taken out of the mask, so its new place may overlap its old one.
    const uint64_t others = occ & ~Cells(blocks[k]);
    for (int along = 0; along + blocks[k].length() <= 6; ++along) {
      // The block is set down, not slid, so it may land beyond another block. Boards that are
      // still in the same cluster are emitted too; Expand filters them out by its seen set.
      if (along == blocks[k].Along()) continue;
      PlacedBlock moved = blocks[k];
      (moved.horizontal() ? moved.x : moved.y) = along;
      if (Cells(moved) & others) continue;
      std::vector<PlacedBlock> m = blocks;
      m[k] = moved;
      emit(m);
    }
  }
  // A full board gets no added block, but the removals and shifts above have already been emitted.
  if (n >= kMaxBlocks) return;
  for (BlockKind kind : {BlockKind::kHorizontal2, BlockKind::kHorizontal3, BlockKind::kVertical2,
                         BlockKind::kVertical3}) {
    PlacedBlock b;
    b.kind = kind;
    for (int lane = 0; lane < 6; ++lane) {
      if (b.horizontal() && lane == kExitRow) continue;
      for (int along = 0; along + b.length() <= 6; ++along) {
        b.x = b.horizontal() ? along : lane;
        b.y = b.horizontal() ? lane : along;
        if (Cells(b) & occ) continue;
        std::vector<PlacedBlock> list = blocks;
        // Added at the end, so the main block keeps index 0.
        list.push_back(b);
        emit(list);
      }
    }
  }
}

// A set of 64-bit hashes (never 0) with open addressing; Clear keeps the memory.
class HashSet {
 public:
  // Must be called between clusters that should not share hashes. The slots are zeroed but not
  // released, so a worker does not have to grow the table again for each task.
  void Clear() {
    if (count_ == 0) return;
    std::fill(slots_.begin(), slots_.end(), 0);
    count_ = 0;
  }
  // Returns whether it was new.
  bool Insert(uint64_t h) {
    // Setting the lowest bit keeps a hash from being 0, the mark of an empty slot. Contains must
    // do the same; hashes that differ only in that bit count as one.
    h |= 1;
    // The table stays at most half full, so a probe always meets an empty slot and ends. With
    // 65,536 slots, the insertion attempted at 32,768 entries doubles it first.
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    // The mask works as a remainder only because the slot count is a power of two.
    size_t i = static_cast<size_t>(h) & (slots_.size() - 1);
    while (slots_[i] != 0) {
      if (slots_[i] == h) return false;
      i = (i + 1) & (slots_.size() - 1);
    }
    slots_[i] = h;
    ++count_;
    return true;
  }
  bool Contains(uint64_t h) const {
    h |= 1;
    // Before the first insertion there are no slots, and the mask and probe below would have
    // nothing to read.
    if (slots_.empty()) return false;
    size_t i = static_cast<size_t>(h) & (slots_.size() - 1);
    while (slots_[i] != 0) {
      if (slots_[i] == h) return true;
      i = (i + 1) & (slots_.size() - 1);
    }
    return false;
  }

 private:
  // Positions depend on the table size, so every hash is inserted anew, and Insert counts them
  // again from zero. The size goes from 0 to 65,536 and then doubles, so these insertions cannot
  // trigger another growth.
  void Grow() {
    std::vector<uint64_t> old = std::move(slots_);
    slots_.assign(std::max<size_t>(1 << 16, old.size() * 2), 0);
    count_ = 0;
    for (uint64_t h : old)
      if (h) Insert(h);
  }
  std::vector<uint64_t> slots_;
  size_t count_ = 0;
};

// One neighbouring cluster reported by Expand. It may already be in the pool or be reported by
// another task; Pool::Add sorts that out.
struct Found {
  uint64_t id = 0;
  int maxDistance = 0;
  std::string board;  // a hardest position
};

// A cluster kept in the pool, represented by one hardest position from which the whole cluster can
// be searched again.
struct PoolEntry {
  uint64_t id = 0;
  int8_t maxDistance = 0;
  bool expanded = false;
  bool seed = false;  // a seed level's cluster: never taken for a new level
  std::array<char, 36> board{};
  std::string Board() const { return std::string(board.data(), board.size()); }
};

// Copies at most 36 characters; a shorter string leaves zero characters at the end.
std::array<char, 36> BoardChars(const std::string& s) {
  std::array<char, 36> a{};
  std::memcpy(a.data(), s.data(), std::min<size_t>(36, s.size()));
  return a;
}

// The id of the cluster just analysed, and every position's canonical hash into `seen`.
uint64_t IdOf(const ClusterResult& r, const SearchLayout& L, HashSet* seen) {
  // The least canonical form over all positions names the cluster, so the result does not depend
  // on the starting position. The key list must not be empty, and L must be the layout the keys
  // were made with.
  Canon best = CanonOf(L, r.keys[0]);
  for (uint64_t key : r.keys) {
    const Canon c = CanonOf(L, key);
    if (c < best) best = c;
    if (seen) seen->Insert(HashOf(c));
  }
  return HashOf(best);
}

// Search memory of one thread, reused from task to task. `searched` is never reset, so it is a
// running total for the whole call of WalkClusters.
struct Worker {
  ClusterSearch search;
  HashSet seen;
  std::vector<Board> neighbours;
  int64_t searched = 0;
};

// Explores the clusters next to one pool cluster.
std::vector<Found> Expand(const PoolEntry& entry, int statesPerCluster, Worker& w) {
  std::vector<Found> found;
  const Board start = *ParseBoardString(entry.Board());
  // The set is per task: what this thread saw for an earlier pool cluster must not hide finds
  // here, or the result would depend on how tasks fell to threads.
  w.seen.Clear();
  const ClusterResult& own = w.search.Analyze(start, size_t{1} << 22);
  ++w.searched;
  if (!own.complete) return found;
  // Entering the cluster's own positions first makes neighbours that merely lie elsewhere in it
  // drop out without a search.
  IdOf(own, w.search.Layout(), &w.seen);
  // The farthest positions first, then one move nearer.
  std::vector<Board> bases;
  const int top = own.maxDistance;
  for (int d = top; d >= std::max(0, top - 1) && static_cast<int>(bases.size()) < statesPerCluster;
       --d) {
    // Two places are held back for positions one move nearer. With statesPerCluster 6, up to 4
    // come from the farthest distance and the next one fills up to 6 in all; at least one farthest
    // position is taken even when the setting is 1 or 2.
    const int want = d == top ? std::max(1, statesPerCluster - 2) : statesPerCluster;
    for (size_t i = 0; i < own.keys.size() && static_cast<int>(bases.size()) < want; ++i) {
      if (own.distance[i] == d) bases.push_back(w.search.Layout().BoardAt(own.keys[i], start));
    }
  }
  for (const Board& base : bases) {
    Neighbours(base, &w.neighbours);
    for (const Board& next : w.neighbours) {
      const SearchLayout one = SearchLayout::Of(next);
      // Tested before the search, which is the costly step. A hit means the board's cluster was
      // met earlier in this task, from whichever position.
      if (w.seen.Contains(HashOf(CanonOf(one, SearchLayout::KeyOf(next))))) continue;
      const ClusterResult& r = w.search.Analyze(next, kClusterCap);
      ++w.searched;
      if (!r.complete) {
        // The search hit the cap, so only this starting position is remembered; another position
        // of the same cluster may be tried again.
        w.seen.Insert(HashOf(CanonOf(one, SearchLayout::KeyOf(next))));
        continue;
      }
      const uint64_t id = IdOf(r, w.search.Layout(), &w.seen);
      // Its hashes are already in the seen set, so a cluster with nothing to solve is not searched
      // twice.
      if (r.maxDistance < 1) continue;
      found.push_back(
          {id, r.maxDistance, w.search.Layout().BoardAt(r.keys[r.hardest], next).ToBoardString()});
    }
  }
  return found;
}

// Entries are only appended, never moved or removed, so the indexes in `byMoves` stay valid. In
// each bucket the indexes stand in order of arrival, and `cursor` marks the first one not yet
// expanded.
struct Pool {
  std::vector<PoolEntry> entries;
  std::unordered_set<uint64_t> ids;
  std::vector<std::vector<uint32_t>> byMoves = std::vector<std::vector<uint32_t>>(kTopMoves);
  std::vector<size_t> cursor = std::vector<size_t>(kTopMoves, 0);
  int64_t searched = 0;
  int round = 0;

  bool Add(const PoolEntry& e, int keepPerMoveCount) {
    if (ids.count(e.id)) return false;
    const int d = std::clamp<int>(e.maxDistance, 0, kTopMoves - 1);
    // Easy buckets stop accepting once full, while seeds always enter but do take up room in the
    // count. A refused cluster's id is not recorded, which does no harm because buckets never
    // shrink.
    if (!e.seed && d < kKeepAllFrom && static_cast<int>(byMoves[d].size()) >= keepPerMoveCount)
      return false;
    ids.insert(e.id);
    byMoves[d].push_back(static_cast<uint32_t>(entries.size()));
    entries.push_back(e);
    return true;
  }
  // The hardest clusters not yet expanded, oldest first among equals.
  std::vector<uint32_t> Frontier(int count) {
    std::vector<uint32_t> out;
    // Bucket 0 is never expanded. Since the scan restarts at the top each time, a harder cluster
    // found in the last round goes before older, easier ones.
    for (int d = kTopMoves - 1; d >= 1 && static_cast<int>(out.size()) < count; --d) {
      while (cursor[d] < byMoves[d].size() && static_cast<int>(out.size()) < count) {
        out.push_back(byMoves[d][cursor[d]++]);
      }
    }
    for (uint32_t i : out) entries[i].expanded = true;
    return out;
  }
};

// Identifies what shapes the pool: seeds in order, pack size, least moves, pack count and the
// growth options. The thread count is left out because finds are merged in task order.
std::string Fingerprint(const WalkPlan& plan, const std::vector<SeedLevel>& seeds,
                        const WalkOptions& o) {
  uint64_t h = Mix(plan.levelsPerPack * 131ull + plan.minMoves);
  for (const SeedLevel& s : seeds) {
    for (char c : s.board.ToBoardString()) h = Mix(h ^ static_cast<unsigned char>(c));
  }
  char text[160];
  // Not the round count: the pool after a round is the same however many rounds follow, so a
  // stopped walk may be finished with more rounds or fewer.
  std::snprintf(text, sizeof text, "walk1 %016llx packs=%zu expand=%d states=%d keep=%d",
                static_cast<unsigned long long>(h), plan.names.size(), o.expandPerRound,
                o.statesPerCluster, o.keepPerMoveCount);
  return text;
}

// Writes the value's raw bytes in the machine's own byte order, so T must be trivially copyable
// and the file suits machines of the same order.
template <typename T>
void Put(std::string* out, const T& v) {
  out->append(reinterpret_cast<const char*>(&v), sizeof v);
}

// Advances `at` only on success; when too few bytes remain, both `at` and `v` are left as they
// were.
template <typename T>
bool Get(const std::string& in, size_t* at, T* v) {
  if (*at + sizeof *v > in.size()) return false;
  std::memcpy(v, in.data() + *at, sizeof *v);
  *at += sizeof *v;
  return true;
}

// After the fingerprint line come 20 bytes of totals, then 46 bytes per entry: id 8, move count 1,
// flags 1, board 36. Entries go out in pool order, from which LoadProgress rebuilds the buckets
// and cursors. A change of layout must be made in both functions.
bool SaveProgress(const std::string& path, const std::string& fingerprint, const Pool& pool,
                  std::string* error) {
  std::string data = fingerprint + "\n";
  Put(&data, static_cast<int32_t>(pool.round));
  Put(&data, static_cast<int64_t>(pool.searched));
  Put(&data, static_cast<uint64_t>(pool.entries.size()));
  for (const PoolEntry& e : pool.entries) {
    Put(&data, e.id);
    Put(&data, e.maxDistance);
    Put(&data, static_cast<uint8_t>((e.expanded ? 1 : 0) | (e.seed ? 2 : 0)));
    data.append(e.board.data(), e.board.size());
  }
  std::string why;
  if (util::WriteFileReplacing(path, data, &why)) return true;
  if (error) *error = "the progress file: " + why;
  return false;
}

// A missing file is a fresh start; a file of other options or a damaged one is refused.
bool LoadProgress(const std::string& path, const std::string& fingerprint, Pool* pool, bool* loaded,
                  std::string* error) {
  *loaded = false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return true;
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto fail = [&](const std::string& why) {
    if (error) *error = "progress file " + path + ": " + why;
    return false;
  };
  const size_t eol = data.find('\n');
  // Tells a foreign file from one of another run, so the two get different messages.
  if (eol == std::string::npos || data.compare(0, 6, "walk1 ") != 0)
    return fail("not a progress file of the cluster walk");
  if (data.substr(0, eol) != fingerprint)
    return fail("written by a run with other seeds or options; remove it to start afresh");
  size_t at = eol + 1;
  int32_t round = 0;
  int64_t searched = 0;
  uint64_t count = 0;
  // Turns away a count far beyond the bytes left before the loop starts. The bound is loose by
  // one: 92 bytes allow a count of 3, and the loop then fails on the third entry.
  if (!Get(data, &at, &round) || !Get(data, &at, &searched) || !Get(data, &at, &count) ||
      count > (data.size() - at) / 46 + 1)
    return fail("cut short");
  // Filled aside, so a file refused halfway leaves the caller's pool untouched.
  Pool fresh;
  for (uint64_t i = 0; i < count; ++i) {
    PoolEntry e;
    uint8_t flags = 0;
    if (!Get(data, &at, &e.id) || !Get(data, &at, &e.maxDistance) || !Get(data, &at, &flags) ||
        at + 36 > data.size())
      return fail("cut short");
    std::memcpy(e.board.data(), data.data() + at, 36);
    at += 36;
    e.expanded = flags & 1;
    e.seed = flags & 2;
    // Expand and PositionAt dereference the parsed board without a test, so an unreadable one must
    // be stopped here.
    if (!ParseBoardString(e.Board())) return fail("a board cannot be read");
    const int d = std::clamp<int>(e.maxDistance, 0, kTopMoves - 1);
    fresh.ids.insert(e.id);
    fresh.byMoves[d].push_back(static_cast<uint32_t>(fresh.entries.size()));
    fresh.entries.push_back(e);
  }
  // Expanded clusters are always the oldest of their move count.
  for (int d = 0; d < kTopMoves; ++d) {
    size_t c = 0;
    while (c < fresh.byMoves[d].size() && fresh.entries[fresh.byMoves[d][c]].expanded) ++c;
    // Three entries flagged expanded, expanded, new give cursor 2, and Frontier goes on with the
    // third.
    fresh.cursor[d] = c;
  }
  fresh.round = round;
  fresh.searched = searched;
  *pool = std::move(fresh);
  *loaded = true;
  return true;
}

// A chosen level before solving. `seed` is an index into the seed list, or -1 for a level from the
// pool.
struct Pick {
  std::string board;
  int moves = 0;
  int seed = -1;
};

// Positions of a pool cluster at `moves` from a solved one (the first in search order).
std::string PositionAt(const PoolEntry& e, int moves, ClusterSearch& search) {
  const Board b = *ParseBoardString(e.Board());
  const ClusterResult& r = search.Analyze(b, size_t{1} << 22);
  for (size_t i = 0; i < r.keys.size(); ++i) {
    if (r.distance[i] == moves) return search.Layout().BoardAt(r.keys[i], b).ToBoardString();
  }
  return {};
}

}  // namespace

// The search object is kept per thread, so repeated calls reuse it and different threads do not
// share it.
uint64_t ClusterHash(const Board& board) {
  thread_local ClusterSearch search;
  const ClusterResult& r = search.Analyze(board, size_t{1} << 24);
  return IdOf(r, search.Layout(), nullptr);
}

// Sliding changes neither a block's kind nor its lane, so only boards with equal sorted lists of
// these can share a cluster, and only they are searched.
std::vector<std::pair<size_t, size_t>> SharedClusters(const std::vector<Board>& boards) {
  // The blocks' kinds and lanes, whatever their order and place along the lane.
  std::map<std::vector<int>, std::vector<size_t>> byBlocks;
  for (size_t i = 0; i < boards.size(); ++i) {
    std::vector<int> sig;
    for (const PlacedBlock& b : boards[i].Blocks()) {
      // Lanes run from 0 to 5, so the factor 8 keeps kinds apart: a vertical two-cell block (kind
      // 2) in column 4 gives 20.
      sig.push_back(static_cast<int>(b.kind) * 8 + (b.horizontal() ? b.y : b.x));
    }
    std::sort(sig.begin(), sig.end());
    byBlocks[sig].push_back(i);
  }
  std::vector<std::pair<size_t, size_t>> shared;
  for (const auto& [sig, group] : byBlocks) {
    if (group.size() < 2) continue;
    std::map<uint64_t, size_t> first;
    for (size_t i : group) {
      // Each later board is paired with the first of its cluster only: boards 1, 4 and 7 in one
      // cluster give (1, 4) and (1, 7), not (4, 7).
      auto [at, isNew] = first.emplace(ClusterHash(boards[i]), i);
      if (!isNew) shared.push_back({at->second, i});
    }
  }
  std::sort(shared.begin(), shared.end());
  return shared;
}

// `out` is emptied at once and filled only after all checks have passed; `stats` and `error` may
// be null. Failure covers a bad plan, an unusable seed or progress file, a requested stop and too
// few clusters.
bool WalkClusters(const WalkPlan& plan, const std::vector<SeedLevel>& seeds,
                  const WalkOptions& options, std::vector<WalkPack>* out, WalkStats* stats,
                  std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  out->clear();
  const int packs = static_cast<int>(plan.names.size());
  if (packs == 0 || plan.starRequests.size() != plan.names.size() || plan.levelsPerPack <= 0)
    return fail("the plan needs a name and a star request for every pack");
  const int total = packs * plan.levelsPerPack;
  if (static_cast<int>(seeds.size()) > total) return fail("more seed levels than levels");
  const int threads = options.threads > 0
                          ? options.threads
                          : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  std::vector<Worker> workers(threads);

  // The seed levels' clusters: in the pool from the start, never taken again.
  Pool pool;
  std::vector<uint64_t> seedIds;
  for (const SeedLevel& s : seeds) {
    const ClusterResult& r = workers[0].search.Analyze(s.board, size_t{1} << 22);
    if (!r.complete) return fail("seed level " + s.board.ToBoardString() + ": cluster too large");
    PoolEntry e;
    e.id = IdOf(r, workers[0].search.Layout(), nullptr);
    e.maxDistance = static_cast<int8_t>(r.maxDistance);
    e.seed = true;
    e.board =
        BoardChars(workers[0].search.Layout().BoardAt(r.keys[r.hardest], s.board).ToBoardString());
    // Tested here because Add would only return false, without telling a shared cluster from a
    // full bucket.
    if (pool.ids.count(e.id)) {
      return fail("seed levels " + s.board.ToBoardString() + " and an earlier one share a cluster");
    }
    pool.Add(e, options.keepPerMoveCount);
    seedIds.push_back(e.id);
  }

  const bool saving = !options.progressFile.empty();
  const std::string fingerprint = Fingerprint(plan, seeds, options);
  if (saving) {
    bool loaded = false;
    Pool saved;
    if (!LoadProgress(options.progressFile, fingerprint, &saved, &loaded, error)) return false;
    // The saved pool replaces the new one whole. It already holds the seed clusters, as the
    // fingerprint ties the file to the same seed boards.
    if (loaded) pool = std::move(saved);
  }

  const int64_t searchedBefore = pool.searched;  // by the part of the run before a stop
  // Resumes at the saved round. If that already reaches options.rounds, the loop is skipped and
  // the levels are chosen from the pool as loaded.
  for (int round = pool.round; round < options.rounds; ++round) {
    const std::vector<uint32_t> frontier = pool.Frontier(options.expandPerRound);
    if (frontier.empty()) break;
    std::vector<std::vector<Found>> results(frontier.size());
    std::vector<PoolEntry> bases;
    for (uint32_t i : frontier) bases.push_back(pool.entries[i]);
    // Each task writes only its own result slot and uses its worker's memory, so no lock is
    // needed. The pool is changed afterwards on this thread, in frontier order, so its contents do
    // not depend on which task ended first.
    RunParallel(static_cast<int>(frontier.size()), threads, [&](int task, int worker) {
      results[task] = Expand(bases[task], options.statesPerCluster, workers[worker]);
    });
    // Worker totals run on from round to round, so the sum is rebuilt from the base. With 1,000
    // from before and worker totals of 50, then 120, the figure is 1,050, then 1,120.
    pool.searched = searchedBefore;
    for (Worker& w : workers) pool.searched += w.searched;
    for (const auto& list : results) {
      for (const Found& f : list) {
        PoolEntry e;
        e.id = f.id;
        e.maxDistance = static_cast<int8_t>(f.maxDistance);
        e.board = BoardChars(f.board);
        pool.Add(e, options.keepPerMoveCount);
      }
    }
    // Set before saving, so a resumed run starts with the following round.
    pool.round = round + 1;
    if (options.progress) {
      int hardest = 0;
      int64_t from35 = 0;
      for (int d = kTopMoves - 1; d >= 0; --d) {
        if (!pool.byMoves[d].empty() && !hardest) hardest = d;
        if (d >= 35) from35 += static_cast<int64_t>(pool.byMoves[d].size());
      }
      options.progress("round " + std::to_string(round + 1) + "/" + std::to_string(options.rounds) +
                       ": " + std::to_string(pool.entries.size()) + " clusters kept, " +
                       std::to_string(from35) + " of 35+ moves, hardest " +
                       std::to_string(hardest));
    }
    const bool last = round + 1 == options.rounds;
    const bool stopping = options.keepGoing && !options.keepGoing();
    if (saving && (stopping || last || (round + 1) % 10 == 0) &&
        !SaveProgress(options.progressFile, fingerprint, pool, error))
      return false;
    // A stop asked for in the last round is ignored, since the rounds are done and the levels can
    // still be chosen.
    if (stopping && !last) {
      return fail("stopped after round " + std::to_string(round + 1) +
                  (saving ? "; the progress is in " + options.progressFile : ""));
    }
  }

  // The move count wanted for each level rises evenly from the easiest to the hardest cluster
  // found; where there are too few clusters of a move count, the next easier ones fill in.
  int top = plan.minMoves;
  for (int d = kTopMoves - 1; d >= plan.minMoves; --d) {
    if (!pool.byMoves[d].empty()) {
      top = d;
      break;
    }
  }
  // With minMoves 5, top 45 and 5 levels, the wanted counts are 5, 15, 25, 35 and 45, so
  // wantedFrom(35) is 2. At d = minMoves it equals the total.
  auto wantedFrom = [&](int d) {  // levels wanted of d moves or more
    int n = 0;
    for (int i = 0; i < total; ++i) {
      const double t = plan.minMoves + (top - plan.minMoves) * (total > 1 ? i / (total - 1.0) : 0);
      if (static_cast<int>(std::lround(t)) >= d) ++n;
    }
    return n;
  };
  std::vector<int> seedsAt(kTopMoves, 0);
  for (const SeedLevel& s : seeds) ++seedsAt[std::clamp(s.moves, 0, kTopMoves - 1)];
  std::vector<Pick> picks;
  for (size_t i = 0; i < seeds.size(); ++i) {
    picks.push_back({seeds[i].board.ToBoardString(), seeds[i].moves, static_cast<int>(i)});
  }
  std::vector<uint32_t> spare;  // unused clusters harder than the move count being filled
  int have = 0;                 // levels chosen of the move counts done
  for (int d = kTopMoves - 1; d >= plan.minMoves; --d) {
    have += seedsAt[d];
    // Both figures cover this move count and all harder ones, so a shortage higher up carries down
    // by itself: 12 wanted and 9 chosen leaves 3 to find here.
    int want = std::max(0, wantedFrom(d) - have);
    for (uint32_t i : pool.byMoves[d]) {
      const PoolEntry& e = pool.entries[i];
      if (e.seed) continue;
      if (want > 0) {
        picks.push_back({e.Board(), d, -1});
        ++have;
        --want;
      } else {
        spare.push_back(i);
      }
    }
    // If levels are still wanted, none of this bucket's clusters went to `spare`, so all spares
    // are harder. The last one added is among the nearest in difficulty. It is removed before use,
    // so a cluster yields at most one level.
    while (want > 0 && !spare.empty()) {
      const PoolEntry& e = pool.entries[spare.back()];
      spare.pop_back();
      std::string board = PositionAt(e, d, workers[0].search);
      if (board.empty()) continue;
      picks.push_back({board, d, -1});
      ++have;
      --want;
    }
  }
  if (static_cast<int>(picks.size()) < total) {
    return fail("the walk found only " + std::to_string(picks.size()) + " of " +
                std::to_string(total) + " levels; give it more rounds");
  }

  std::vector<WalkLevel> levels(picks.size());
  std::atomic<bool> mismatch{false};
  // The solver recomputes every move count, seeds included, and a difference from the cluster
  // search rejects the whole result. The flag is atomic because several tasks may set it at once.
  RunParallel(static_cast<int>(picks.size()), threads, [&](int task, int) {
    WalkLevel& l = levels[task];
    l.seed = picks[task].seed;
    l.level.board = picks[task].seed >= 0 ? seeds[picks[task].seed].board
                                          : *ParseBoardString(picks[task].board);
    SolveResult s = Solve(l.level.board);
    l.level.moves = s.moves;
    l.level.hints = s.hints;
    l.level.statesExplored = s.statesExplored;
    if (s.moves != picks[task].moves) mismatch = true;
  });
  if (mismatch) return fail("internal: the cluster search and the solver disagree");
  // Equal move counts are ordered by states explored, then by board text, so the order does not
  // hang on how the picks were gathered.
  std::stable_sort(levels.begin(), levels.end(), [](const WalkLevel& a, const WalkLevel& b) {
    if (a.level.moves != b.level.moves) return a.level.moves < b.level.moves;
    if (a.level.statesExplored != b.level.statesExplored)
      return a.level.statesExplored < b.level.statesExplored;
    return a.level.board.ToBoardString() < b.level.board.ToBoardString();
  });
  for (int p = 0; p < packs; ++p) {
    WalkPack pack;
    pack.name = plan.names[p];
    pack.starRequest = plan.starRequests[p];
    for (int i = 0; i < plan.levelsPerPack; ++i) {
      // The sorted levels are cut into consecutive runs: with 30 per pack, pack 2 takes levels 60
      // to 89.
      pack.levels.push_back(std::move(levels[p * plan.levelsPerPack + i]));
    }
    out->push_back(std::move(pack));
  }
  if (stats) {
    stats->clustersSearched = pool.searched;
    stats->poolSize = static_cast<int64_t>(pool.entries.size());
    stats->rounds = pool.round;
    stats->poolByMoves.assign(kTopMoves, 0);
    // The counts include the seed clusters.
    for (int d = 0; d < kTopMoves; ++d) stats->poolByMoves[d] = pool.byMoves[d].size();
  }
  return true;
}

}  // namespace puzzle
