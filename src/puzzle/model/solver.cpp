#include "puzzle/model/solver.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace puzzle {

namespace {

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
// top bits (keys use at most 54 bits), so a search starts without clearing anything. Keys can
// be taken out again (the search keeps only the positions a new one could meet), so the table
// stays small enough for the cache.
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

  // Makes room for `extra` more keys. At most a quarter full: most look-ups then end at
  // their first slot.
  void Reserve(size_t extra) {
    while ((count_ + extra) * 4 > slots_.size()) Grow();
  }

  // Takes `key` out (when it is there), moving the keys after it in its run back so that every
  // look-up still finds its key.
  void Erase(uint64_t key) {
    const uint64_t tagged = key | (generation_ << kGenerationShift);
    size_t i = Hash(key) & mask_;
    while (slots_[i] != tagged) {
      if ((slots_[i] >> kGenerationShift) != generation_) return;  // not there
      i = (i + 1) & mask_;
    }
    for (size_t j = i;;) {
      j = (j + 1) & mask_;
      const uint64_t s = slots_[j];
      if ((s >> kGenerationShift) != generation_) break;
      // A key whose first slot lies cyclically in (i, j] must stay where it is.
      const size_t home = Hash(s & kKeyMask) & mask_;
      const bool stays = i <= j ? (home > i && home <= j) : (home > i || home <= j);
      if (!stays) {
        slots_[i] = s;
        i = j;
      }
    }
    slots_[i] = 0;  // generation 0 is never a search's
    --count_;
  }

  // Inserts `key` (after Reserve made room for it); returns false when it was already there.
  inline __attribute__((always_inline)) bool Insert(uint64_t key) {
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
  static constexpr uint64_t kKeyMask = (uint64_t{1} << kGenerationShift) - 1;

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
      size_t i = Hash(s & kKeyMask) & mask_;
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

// Occupancy of a position with one byte per line: byte y holds row y (bit x) and byte 8 + x
// column x (bit y), so a block's row or column is one byte. Kept as two words so that a move
// updates it with two exclusive ors (the masks are laid out bytewise too, so it holds on any
// byte order).
struct Lanes {
  uint64_t line[2] = {0, 0};
};

inline unsigned LineOf(const Lanes& o, int byte) {
  return reinterpret_cast<const unsigned char*>(o.line)[byte];
}

inline Lanes LanesOf(const SearchLayout& L, uint64_t key) {
  Lanes o;
  for (int i = 0; i < L.count; ++i) {
    const int p = L.Along(key, i);
    o.line[0] |= L.cover[i][p][0];
    o.line[1] |= L.cover[i][p][1];
  }
  return o;
}

// The first cells a block can reach in one move. reach[length - 2][p * 64 + line] is for a
// block of that length at first cell p when `line` holds the occupied cells of its row or
// column: the count (at most 4) and the first cells, lowest first (unused ones 0).
struct MoveTables {
  struct alignas(32) Entry {
    uint64_t q[4] = {};
  };
  Entry reach[2][6 * 64];
  uint8_t count[2][6 * 64] = {};

  MoveTables() {
    for (int length = 2; length <= 3; ++length) {
      for (int p = 0; p + length <= 6; ++p) {
        for (unsigned line = 0; line < 64; ++line) {
          int lo = p, hi = p;
          while (lo > 0 && !(line & (1u << (lo - 1)))) --lo;
          while (hi + length < 6 && !(line & (1u << (hi + length)))) ++hi;
          Entry& e = reach[length - 2][p * 64 + line];
          uint8_t& n = count[length - 2][p * 64 + line];
          for (int q = lo; q <= hi; ++q) {
            if (q != p && n < 4) e.q[n++] = static_cast<uint64_t>(q);
          }
        }
      }
    }
  }
};

const MoveTables kMoves;

// Writes every single move out of `key` (occupancy `o`) to `next` as the new keys, leaving out
// the moves of block `skip` (kMaxBlocks: none), and returns their count. Each block's moves
// come from one table look-up on its line, and they are written four at a time whatever their
// number, so that nothing branches on the position (a search of a few thousand positions
// would mispredict it all the time). `next` needs kMoveSlots + 4 entries.
inline int CollectMoves(const SearchLayout& L, uint64_t key, const Lanes& o, int skip,
                        uint64_t* __restrict next) {
  const int count = L.count;
  int n = 0;
  for (int i = 0; i < count; ++i) {
    const int shift = 3 * i;
    const unsigned p = static_cast<unsigned>((key >> shift) & 7);
    const unsigned line = LineOf(o, L.lineByte[i]);
    const unsigned at = p * 64 + line;
    const int length = L.length[i] - 2;
    const uint64_t* q = kMoves.reach[length][at].q;
    const uint64_t base = key & ~(uint64_t{7} << shift);
#if defined(__SSE2__)
    // The four candidates share the block's shift: two shifts of two lanes each.
    const __m128i b = _mm_set1_epi64x(static_cast<long long>(base));
    const __m128i s = _mm_cvtsi32_si128(shift);
    const __m128i* qv = reinterpret_cast<const __m128i*>(q);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(next + n),
                     _mm_or_si128(b, _mm_sll_epi64(_mm_load_si128(qv), s)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(next + n + 2),
                     _mm_or_si128(b, _mm_sll_epi64(_mm_load_si128(qv + 1), s)));
#else
    for (int j = 0; j < 4; ++j) next[n + j] = base | (q[j] << shift);
#endif
    n += i == skip ? 0 : kMoves.count[length][at];
  }
  return n;
}

// The block whose first cell differs between two keys one move apart.
inline int MovedBlock(uint64_t key, uint64_t next) {
  return std::countr_zero(key ^ next) / 3;
}

// Whether the main block at first cell `mainAt` has a free way out: the cells of the exit row
// from its right end to the edge are empty.
inline bool WayOutFree(const Lanes& o, int mainAt) {
  return (LineOf(o, kExitRow) >> (mainAt + 2)) == 0;
}

// The occupancy after block `block` of `key` moved to the first cell it has in `next`.
inline Lanes LanesAfter(const SearchLayout& L, const Lanes& o, uint64_t key, uint64_t next,
                        int block) {
  const int from = L.Along(key, block), to = L.Along(next, block);
  return {{o.line[0] ^ L.cover[block][from][0] ^ L.cover[block][to][0],
           o.line[1] ^ L.cover[block][from][1] ^ L.cover[block][to][1]}};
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
    L.lineByte[i] = static_cast<uint8_t>(b.horizontal() ? L.lane[i] : 8 + L.lane[i]);
    for (int q = 0; q <= L.maxAlong[i]; ++q) {
      unsigned char bytes[16] = {};
      for (int c = 0; c < b.length(); ++c) {
        const int x = b.horizontal() ? q + c : b.x, y = b.horizontal() ? b.y : q + c;
        bytes[y] |= static_cast<unsigned char>(1u << x);
        bytes[8 + x] |= static_cast<unsigned char>(1u << y);
      }
      std::memcpy(L.cover[i][q], bytes, sizeof bytes);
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

Board SearchLayout::BoardAt(uint64_t key, const Board& like) const {
  std::vector<PlacedBlock> blocks = like.Blocks();
  for (int i = 0; i < count; ++i) {
    (blocks[i].horizontal() ? blocks[i].x : blocks[i].y) = Along(key, i);
  }
  return *Board::FromBlocks(blocks);
}

Canon CanonOf(const SearchLayout& L, uint64_t key) {
  Canon c;
  for (int i = 0; i < L.count; ++i) {
    const int along = L.Along(key, i);
    const int x = L.horizontal[i] ? along : L.lane[i];
    const int y = L.horizontal[i] ? L.lane[i] : along;
    const uint64_t bit = uint64_t{1} << (y * kGridWidth + x);
    if (i == 0) {
      c.h |= static_cast<uint64_t>(along + 1) << 40;
    } else if (L.horizontal[i]) {
      c.h |= bit;
    } else {
      c.v |= bit;
    }
    if (L.length[i] == 3) c.l3 |= bit;
  }
  return c;
}

struct Solver::Impl {
  // One searched position: its key, its occupancy, the position it was reached from and the
  // block whose move reached it (kMaxBlocks: the start).
  struct Node {
    uint64_t key;
    Lanes lanes;
    uint32_t parent;
    uint32_t moved;
  };
  KeySet table;
  std::vector<Node> nodes;  // positions in search order, the start first
  uint64_t next[kMoveSlots + 4];
};

Solver::Solver() : impl_(std::make_unique<Impl>()) {}
Solver::~Solver() = default;

SolveResult Solver::Solve(const Board& board) {
  SolveResult result;
  const SearchLayout L = SearchLayout::Of(board);
  const uint64_t start = SearchLayout::KeyOf(board);
  Impl& m = *impl_;
  if (m.nodes.size() < 4096) m.nodes.resize(4096);
  Impl::Node* nodes = m.nodes.data();
  size_t size = 1;
  nodes[0] = {start, LanesOf(L, start), 0, kMaxBlocks};
  m.table.Start();
  m.table.Insert(start);
  if (L.Along(start, 0) == kMainExitColumn) {
    result.solvable = true;
    result.moves = 0;
    result.statesExplored = 1;
    return result;
  }
  int64_t goal = WayOutFree(nodes[0].lanes, L.Along(start, 0)) ? 0 : -1;
  // The search goes layer by layer (positions one move further each). Moves can be taken back,
  // so a move out of layer d reaches layer d - 1, d or d + 1: only those three stay in the
  // table. Layers: [before, at) the one before, [at, end) the one being expanded.
  size_t before = 0, at = 0, end = 1;
  for (size_t head = 0; head < size && goal < 0; ++head) {
    if (head == end) {
      for (size_t i = before; i < at; ++i) m.table.Erase(nodes[i].key);
      before = at;
      at = end;
      end = size;
    }
    if (size + kMoveSlots > m.nodes.size()) {
      m.nodes.resize(m.nodes.size() * 2);
      nodes = m.nodes.data();
    }
    m.table.Reserve(kMoveSlots);
    const uint64_t key = nodes[head].key;
    const Lanes o = nodes[head].lanes;
    // The block that has just moved can only go back to where its parent search step could
    // already put it, so its moves lead to positions that are known.
    const int n = CollectMoves(L, key, o, static_cast<int>(nodes[head].moved), m.next);
    for (int j = 0; j < n; ++j) {
      const uint64_t next = m.next[j];
      if (!m.table.Insert(next)) continue;
      const int block = MovedBlock(key, next);
      const Lanes after = LanesAfter(L, o, key, next, block);
      nodes[size++] = {next, after, static_cast<uint32_t>(head), static_cast<uint32_t>(block)};
      // Solved, or solved by one more move of the main block: its way out is free. That
      // position is as deep as any position that is one move from it.
      if (WayOutFree(after, static_cast<int>(next & 7))) {
        goal = static_cast<int64_t>(size - 1);
        break;
      }
    }
  }
  result.statesExplored = static_cast<int64_t>(size);
  if (goal < 0) return result;
  const int mainAt = L.Along(nodes[goal].key, 0);
  if (mainAt != kMainExitColumn) result.hints.push_back({0, kMainExitColumn - mainAt});
  for (uint32_t i = static_cast<uint32_t>(goal); i != 0; i = nodes[i].parent) {
    const int block = static_cast<int>(nodes[i].moved);
    result.hints.push_back(
        {block, L.Along(nodes[i].key, block) - L.Along(nodes[nodes[i].parent].key, block)});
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
    const int moves = CollectMoves(L, r.keys[head], LanesOf(L, r.keys[head]), kMaxBlocks, m.next);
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
