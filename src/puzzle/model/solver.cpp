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
    if (slots_.empty()) Resize(1 << 14);
    generation_ = (generation_ + 1) & kGenerationMask;
    if (generation_ == 0) {  // wrapped: clear once
      std::fill(slots_.begin(), slots_.end(), 0);
      generation_ = 1;
    }
    count_ = 0;
  }

  // Inserts `key`; returns false when it was already there.
  inline __attribute__((always_inline)) bool Insert(uint64_t key) {
    // At most a quarter full: most look-ups then end at their first slot.
    if ((count_ + 1) * 4 > slots_.size()) Grow();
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

// The most moves out of one position: 4 for each block.
constexpr int kMoveSlots = kMaxBlocks * 4;

// Occupancy of a position (bit y * 6 + x) and the same transposed (bit x * 6 + y), so that a
// horizontal block's row and a vertical block's column are both six consecutive bits.
struct Occupancy2 {
  uint64_t occ = 0;
  uint64_t occT = 0;
};

inline Occupancy2 OccupancyOf(const SearchLayout& L, uint64_t key) {
  Occupancy2 o;
  for (int i = 0; i < L.count; ++i) {
    const int p = static_cast<int>((key >> (3 * i)) & 7);
    o.occ |= L.mask[i][p];
    o.occT |= L.maskT[i][p];
  }
  return o;
}

// Tables for move generation. reach[length - 2][p][line]: the first cells a block of that
// length at first cell p can reach in one move, as a bit mask, when `line` holds the
// occupied cells of its row or column. cells[mask]: the set bits of a mask, lowest first.
struct MoveTables {
  uint8_t reach[2][5][64] = {};
  struct Bits {
    uint8_t count = 0;
    uint8_t q[4] = {};
  } cells[32];

  MoveTables() {
    for (int length = 2; length <= 3; ++length) {
      for (int p = 0; p + length <= 6; ++p) {
        for (unsigned line = 0; line < 64; ++line) {
          int lo = p, hi = p;
          while (lo > 0 && !(line & (1u << (lo - 1)))) --lo;
          while (hi + length < 6 && !(line & (1u << (hi + length)))) ++hi;
          reach[length - 2][p][line] = static_cast<uint8_t>(((2u << hi) - (1u << lo)) & ~(1u << p));
        }
      }
    }
    for (unsigned mask = 0; mask < 32; ++mask) {
      for (int q = 0; q < 5; ++q) {
        if ((mask & (1u << q)) && cells[mask].count < 4) {
          cells[mask].q[cells[mask].count++] = static_cast<uint8_t>(q);
        }
      }
    }
  }
};

const MoveTables kMoves;

// Writes every single move out of `key` (occupancy `o`) to `next` (the new keys) and `moved`
// (the block that moves), leaving out the moves of block `skip` (kMaxBlocks: none), and
// returns their count. Each block's reachable first cells come from one table look-up on its
// line, and the moves are written four at a time whatever their number, so that nothing
// branches on the position (a search of a few thousand positions would mispredict it all the
// time). `next` and `moved` need kMoveSlots + 4 entries.
inline int CollectMoves(const SearchLayout& L, uint64_t key, const Occupancy2& o, int skip,
                        uint64_t* __restrict next, uint8_t* __restrict moved) {
  const int count = L.count;
  int n = 0;
  for (int i = 0; i < count; ++i) {
    const int shift = 3 * i;
    const int p = static_cast<int>((key >> shift) & 7);
    const uint64_t source = L.horizontal[i] ? o.occ : o.occT;
    const unsigned line = static_cast<unsigned>((source >> (6 * L.lane[i])) & 63);
    const unsigned targets = i == skip ? 0u : kMoves.reach[L.length[i] - 2][p][line];
    const MoveTables::Bits& bits = kMoves.cells[targets];
    const uint64_t base = key & ~(uint64_t{7} << shift);
    for (int j = 0; j < 4; ++j) {
      next[n + j] = base | (static_cast<uint64_t>(bits.q[j]) << shift);
      moved[n + j] = static_cast<uint8_t>(i);
    }
    n += bits.count;
  }
  return n;
}

// The cells of the exit row from the main block's right end (first cell `mainAt`) to the edge.
inline uint64_t ExitRunMask(int mainAt) {
  return (uint64_t{63} & ~((uint64_t{1} << (mainAt + 2)) - 1)) << (kExitRow * kGridWidth);
}

// The occupancy after block `block` of `key` moved to the along of `next`.
inline Occupancy2 OccupancyAfter(const SearchLayout& L, const Occupancy2& o, uint64_t key,
                                 uint64_t next, int block) {
  const int from = L.Along(key, block), to = L.Along(next, block);
  return {o.occ ^ L.mask[block][from] ^ L.mask[block][to],
          o.occT ^ L.maskT[block][from] ^ L.maskT[block][to]};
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
  std::vector<uint64_t> keys;    // positions in search order, the start first
  std::vector<uint32_t> parent;  // the position each one was reached from
  std::vector<uint8_t> moved;    // the block whose move reached it (kMaxBlocks: the start)
  std::vector<Occupancy2> occupancy;
  uint64_t next[kMoveSlots + 4];
  uint8_t nextMoved[kMoveSlots + 4];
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
  m.moved.clear();
  m.occupancy.clear();
  m.table.Start();
  m.table.Insert(start);
  m.keys.push_back(start);
  m.parent.push_back(0);
  m.moved.push_back(kMaxBlocks);
  m.occupancy.push_back(OccupancyOf(L, start));
  if (L.Along(start, 0) == kMainExitColumn) {
    result.solvable = true;
    result.moves = 0;
    result.statesExplored = 1;
    return result;
  }
  int64_t goal = (m.occupancy[0].occ & ExitRunMask(L.Along(start, 0))) == 0 ? 0 : -1;
  for (size_t head = 0; head < m.keys.size() && goal < 0; ++head) {
    const uint64_t key = m.keys[head];
    // The block that has just moved can only go back to where its parent search step could
    // already put it, so its moves lead to positions that are known.
    const Occupancy2 o = m.occupancy[head];
    const int n = CollectMoves(L, key, o, m.moved[head], m.next, m.nextMoved);
    for (int j = 0; j < n; ++j) {
      const uint64_t next = m.next[j];
      if (!m.table.Insert(next)) continue;
      m.keys.push_back(next);
      m.parent.push_back(static_cast<uint32_t>(head));
      m.moved.push_back(m.nextMoved[j]);
      const Occupancy2 after = OccupancyAfter(L, o, key, next, m.nextMoved[j]);
      m.occupancy.push_back(after);
      // Solved, or solved by one more move of the main block: its way out is free. That
      // position is as deep as any position that is one move from it.
      const int mainAt = static_cast<int>(next & 7);
      if ((after.occ & ExitRunMask(mainAt)) == 0) {
        goal = static_cast<int64_t>(m.keys.size() - 1);
        break;
      }
    }
  }
  result.statesExplored = static_cast<int64_t>(m.keys.size());
  if (goal < 0) return result;
  const int mainAt = L.Along(m.keys[goal], 0);
  if (mainAt != kMainExitColumn) result.hints.push_back({0, kMainExitColumn - mainAt});
  for (uint32_t at = static_cast<uint32_t>(goal); at != 0; at = m.parent[at]) {
    const int block = m.moved[at];
    result.hints.push_back(
        {block, L.Along(m.keys[at], block) - L.Along(m.keys[m.parent[at]], block)});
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
  uint64_t next[kMoveSlots + 4];
  uint8_t nextMoved[kMoveSlots + 4];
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
    const int moves = CollectMoves(L, r.keys[head], OccupancyOf(L, r.keys[head]), kMaxBlocks,
                                   m.next, m.nextMoved);
    for (int j = 0; j < moves; ++j) {
      bool isNew = false;
      uint32_t index =
          m.table.FindOrInsert(m.next[j], static_cast<uint32_t>(r.keys.size()), &isNew);
      if (isNew) r.keys.push_back(m.next[j]);
      m.edges.push_back(index);
    }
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
