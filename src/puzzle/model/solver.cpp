#include "puzzle/model/solver.h"

#include <algorithm>
#include <cstring>

namespace puzzle {

namespace {

inline uint64_t CellBit(int x, int y) {
  return uint64_t{1} << (y * kGridWidth + x);
}

// Open-addressing set of position keys with an index per key. Slots of earlier searches are
// told apart by a generation number, so starting a search costs nothing.
class KeyTable {
 public:
  void Start() {
    if (slots_.empty()) Resize(1 << 14);
    ++generation_;
    if (generation_ == 0) {  // wrapped: clear once
      std::fill(slots_.begin(), slots_.end(), Slot{});
      generation_ = 1;
    }
    count_ = 0;
  }

  // Returns the index stored for `key`, inserting `index` when the key is new (then sets
  // *inserted).
  uint32_t FindOrInsert(uint64_t key, uint32_t index, bool* inserted) {
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    size_t i = Hash(key) & mask_;
    for (;;) {
      Slot& s = slots_[i];
      if (s.generation != generation_) {
        s.key = key;
        s.index = index;
        s.generation = generation_;
        ++count_;
        *inserted = true;
        return index;
      }
      if (s.key == key) {
        *inserted = false;
        return s.index;
      }
      i = (i + 1) & mask_;
    }
  }

 private:
  struct Slot {
    uint64_t key = 0;
    uint32_t index = 0;
    uint32_t generation = 0;
  };

  // Every key bit must reach the low bits that pick the slot.
  static size_t Hash(uint64_t key) {
    key ^= key >> 31;
    key *= 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(key ^ (key >> 32));
  }

  void Resize(size_t capacity) {
    slots_.assign(capacity, Slot{});
    mask_ = capacity - 1;
  }

  void Grow() {
    std::vector<Slot> old = std::move(slots_);
    Resize(old.size() * 2);
    for (const Slot& s : old) {
      if (s.generation != generation_) continue;
      size_t i = Hash(s.key) & mask_;
      while (slots_[i].generation == generation_) i = (i + 1) & mask_;
      slots_[i] = s;
    }
  }

  std::vector<Slot> slots_;
  size_t mask_ = 0;
  size_t count_ = 0;
  uint32_t generation_ = 0;
};

// Open-addressing set of position keys for the solver: 8 bytes a slot, the generation in the
// top bits (keys use at most 54 bits), so a search starts without clearing anything.
class KeySet {
 public:
  void Start() {
    if (slots_.empty()) Resize(1 << 13);
    generation_ = (generation_ + 1) & kGenerationMask;
    if (generation_ == 0) {  // wrapped: clear once
      std::fill(slots_.begin(), slots_.end(), 0);
      generation_ = 1;
    }
    count_ = 0;
  }

  // Inserts `key`; returns false when it was already there.
  bool Insert(uint64_t key) {
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    const uint64_t tagged = key | (generation_ << kGenerationShift);
    size_t i = Hash(key) & mask_;
    for (;;) {
      uint64_t s = slots_[i];
      if ((s >> kGenerationShift) != generation_) {
        slots_[i] = tagged;
        ++count_;
        return true;
      }
      if (s == tagged) return false;
      i = (i + 1) & mask_;
    }
  }

 private:
  static constexpr int kGenerationShift = 54;
  static constexpr uint64_t kGenerationMask = (uint64_t{1} << (64 - kGenerationShift)) - 1;

  static size_t Hash(uint64_t key) {
    key ^= key >> 31;
    key *= 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(key ^ (key >> 32));
  }

  void Resize(size_t capacity) {
    slots_.assign(capacity, 0);
    mask_ = capacity - 1;
  }

  void Grow() {
    std::vector<uint64_t> old = std::move(slots_);
    Resize(old.size() * 2);
    for (uint64_t s : old) {
      if ((s >> kGenerationShift) != generation_) continue;
      size_t i = Hash(s & ((uint64_t{1} << kGenerationShift) - 1)) & mask_;
      while ((slots_[i] >> kGenerationShift) == generation_) i = (i + 1) & mask_;
      slots_[i] = s;
    }
  }

  std::vector<uint64_t> slots_;
  size_t mask_ = 0;
  size_t count_ = 0;
  uint64_t generation_ = 0;
};

// Calls visit(block, newAlong, newKey) for every single move out of `key`. A horizontal
// block's row is read from the occupancy, a vertical block's column from the transposed
// occupancy, so each block's free run on both sides comes from two bit scans.
template <typename Visit>
inline bool ForEachMove(const SearchLayout& L, uint64_t key, Visit&& visit) {
  uint64_t occ = 0, occT = 0;
  for (int i = 0; i < L.count; ++i) {
    const int p = static_cast<int>((key >> (3 * i)) & 7);
    occ |= L.mask[i][p];
    occT |= L.maskT[i][p];
  }
  for (int i = 0; i < L.count; ++i) {
    const int shift = 3 * i;
    const int p = static_cast<int>((key >> shift) & 7);
    const unsigned line =
        static_cast<unsigned>(((L.horizontal[i] ? occ : occT) >> (6 * L.lane[i])) & 63);
    const unsigned below = line & ((1u << p) - 1);
    const int lo = below ? 32 - __builtin_clz(below) : 0;
    const int end = p + L.length[i];
    const int hi = p + __builtin_ctz((line >> end) | (1u << (6 - end)));
    for (int q = lo; q < p; ++q) {
      if (visit(i, q, key - (static_cast<uint64_t>(p - q) << shift))) return true;
    }
    for (int q = p + 1; q <= hi; ++q) {
      if (visit(i, q, key + (static_cast<uint64_t>(q - p) << shift))) return true;
    }
  }
  return false;
}

}  // namespace

SearchLayout SearchLayout::Of(const Board& board) {
  SearchLayout L;
  L.count = board.BlockCount();
  for (int i = 0; i < L.count; ++i) {
    const PlacedBlock& b = board.Block(i);
    L.horizontal[i] = b.horizontal();
    L.length[i] = b.length();
    L.lane[i] = b.horizontal() ? b.y : b.x;
    L.maxAlong[i] = 6 - b.length();
    for (int q = 0; q <= L.maxAlong[i]; ++q) {
      uint64_t m = 0, mT = 0;
      for (int c = 0; c < b.length(); ++c) {
        m |= b.horizontal() ? CellBit(q + c, b.y) : CellBit(b.x, q + c);
        mT |= b.horizontal() ? CellBit(b.y, q + c) : CellBit(q + c, b.x);
      }
      L.mask[i][q] = m;
      L.maskT[i][q] = mT;
      L.lowCell[i][q] = b.horizontal() ? CellBit(q, b.y) : CellBit(b.x, q);
      int last = q + b.length() - 1;
      L.highCell[i][q] = b.horizontal() ? CellBit(last, b.y) : CellBit(b.x, last);
    }
  }
  return L;
}

uint64_t SearchLayout::KeyOf(const Board& board) {
  uint64_t key = 0;
  for (int i = 0; i < board.BlockCount(); ++i) {
    key |= static_cast<uint64_t>(board.Block(i).Along()) << (3 * i);
  }
  return key;
}

uint64_t SearchLayout::Occupancy(uint64_t key) const {
  uint64_t occ = 0;
  for (int i = 0; i < count; ++i) occ |= mask[i][(key >> (3 * i)) & 7];
  return occ;
}

Board SearchLayout::BoardAt(uint64_t key, const Board& like) const {
  std::vector<PlacedBlock> blocks = like.Blocks();
  for (int i = 0; i < count; ++i) {
    (blocks[i].horizontal() ? blocks[i].x : blocks[i].y) = Along(key, i);
  }
  return *Board::FromBlocks(blocks);
}

struct Solver::Impl {
  KeySet table;
  std::vector<uint64_t> keys;
  std::vector<uint32_t> parent;
  std::vector<HintInfor> step;  // the move that reached each position
};

Solver::Solver() : impl_(std::make_unique<Impl>()) {}
Solver::~Solver() = default;

SolveResult Solver::Solve(const Board& board) {
  SolveResult result;
  const SearchLayout L = SearchLayout::Of(board);
  const uint64_t start = SearchLayout::KeyOf(board);
  Impl& m = *impl_;
  m.keys.clear();
  m.parent.clear();
  m.step.clear();
  m.table.Start();
  m.table.Insert(start);
  m.keys.push_back(start);
  m.parent.push_back(0);
  m.step.push_back({});
  if (L.Along(start, 0) == kMainExitColumn) {
    result.solvable = true;
    result.moves = 0;
    result.statesExplored = 1;
    return result;
  }
  int64_t goal = -1;
  for (size_t head = 0; head < m.keys.size() && goal < 0; ++head) {
    const uint64_t key = m.keys[head];
    ForEachMove(L, key, [&](int block, int along, uint64_t next) {
      if (!m.table.Insert(next)) return false;
      const uint32_t index = static_cast<uint32_t>(m.keys.size());
      m.keys.push_back(next);
      m.parent.push_back(static_cast<uint32_t>(head));
      m.step.push_back({block, along - L.Along(key, block)});
      if (block == 0 && along == kMainExitColumn) {
        goal = index;
        return true;
      }
      return false;
    });
  }
  result.statesExplored = static_cast<int64_t>(m.keys.size());
  if (goal < 0) return result;
  for (uint32_t at = static_cast<uint32_t>(goal); at != 0; at = m.parent[at]) {
    result.hints.push_back(m.step[at]);
  }
  std::reverse(result.hints.begin(), result.hints.end());
  result.solvable = true;
  result.moves = static_cast<int>(result.hints.size());
  return result;
}

SolveResult Solve(const Board& board) {
  thread_local Solver solver;
  return solver.Solve(board);
}

struct ClusterSearch::Impl {
  KeyTable table;
  SearchLayout layout;
  ClusterResult result;
  std::vector<uint32_t> edgeStart;
  std::vector<uint32_t> edges;
  std::vector<uint32_t> queue;
};

ClusterSearch::ClusterSearch() : impl_(std::make_unique<Impl>()) {}
ClusterSearch::~ClusterSearch() = default;

const SearchLayout& ClusterSearch::Layout() const {
  return impl_->layout;
}

const ClusterResult& ClusterSearch::Analyze(const Board& board, size_t cap) {
  Impl& m = *impl_;
  m.layout = SearchLayout::Of(board);
  const SearchLayout& L = m.layout;
  ClusterResult& r = m.result;
  r.complete = true;
  r.keys.clear();
  r.distance.clear();
  r.maxDistance = -1;
  r.hardest = 0;
  m.edgeStart.clear();
  m.edges.clear();
  m.table.Start();

  const uint64_t start = SearchLayout::KeyOf(board);
  bool inserted = false;
  m.table.FindOrInsert(start, 0, &inserted);
  r.keys.push_back(start);
  for (size_t head = 0; head < r.keys.size(); ++head) {
    if (r.keys.size() > cap) {
      r.complete = false;
      return r;
    }
    m.edgeStart.push_back(static_cast<uint32_t>(m.edges.size()));
    ForEachMove(L, r.keys[head], [&](int, int, uint64_t next) {
      bool isNew = false;
      uint32_t index = m.table.FindOrInsert(next, static_cast<uint32_t>(r.keys.size()), &isNew);
      if (isNew) r.keys.push_back(next);
      m.edges.push_back(index);
      return false;
    });
  }
  m.edgeStart.push_back(static_cast<uint32_t>(m.edges.size()));

  // Moves can be taken back, so a position's optimal move count is its distance from the
  // nearest solved position.
  const size_t n = r.keys.size();
  r.distance.assign(n, -1);
  m.queue.clear();
  for (size_t i = 0; i < n; ++i) {
    if (L.Along(r.keys[i], 0) == kMainExitColumn) {
      r.distance[i] = 0;
      m.queue.push_back(static_cast<uint32_t>(i));
    }
  }
  for (size_t head = 0; head < m.queue.size(); ++head) {
    const uint32_t at = m.queue[head];
    const int8_t next = static_cast<int8_t>(std::min(r.distance[at] + 1, 127));
    for (uint32_t e = m.edgeStart[at]; e < m.edgeStart[at + 1]; ++e) {
      const uint32_t to = m.edges[e];
      if (r.distance[to] >= 0) continue;
      r.distance[to] = next;
      m.queue.push_back(to);
      if (next > r.maxDistance) {
        r.maxDistance = next;
        r.hardest = to;
      }
    }
  }
  if (!m.queue.empty() && r.maxDistance < 0) {
    r.maxDistance = 0;
    r.hardest = m.queue[0];
  }
  return r;
}

}  // namespace puzzle
