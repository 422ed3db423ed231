/*
 * Shortens a closed tour over n nodes by chained edge exchanges, starting from a cycle the caller
 * gives. The run renumbers the nodes by their place in that cycle, builds length and neighbour
 * tables, and then works through a queue of nodes whose surroundings may still improve. On request
 * it afterwards reorders whole chains and then kicks the tour at random, repairing it through the
 * same queue. The tour, the edge marks and a failure flag are shared by all these steps, and the
 * result is turned back into the caller's numbers at the end.
 */
#include "flyscan/LinKernighanTour.h"

#include "flyscan/TourFlipper.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

namespace NS_ORV_OFS2 {

namespace {

// When set, it sees the byte count of each table or pool chunk requested on this thread, and a
// true answer makes that request fail as if memory had run out.
thread_local LkAllocationHook t_allocationHook = nullptr;

// Closes a neighbour list together with node -1. The loops test the node first, so this length
// does not enter a sum.
constexpr int32_t kSentinelLength = 2000000000;
// Beyond this depth an exchange is still tried and measured, but no further one is chained to it.
constexpr int kMaxLevel = 25;
// Longest stretch a kick moves.
constexpr int32_t kKickStretch = 50;
// Breadth of the first levels while kicked: narrower than the descent's,
// which buys more kicks for the same work.
constexpr int kBreadth[4] = {4, 3, 3, 2};
// Indexed by level 0 to 3, like the table above; from level 4 on a single candidate is followed.
constexpr int kKickBreadth[4] = {2, 2, 1, 1};
// A tour edge this many times longer than the fifth-nearest pair of both its
// ends parts two chains; at most this many chains are reordered.
constexpr int32_t kChainEdgeFactor = 4;
constexpr int32_t kMaxChains = 500;

// Returns false so that a caller can report and fail in one statement.
bool reportOutOfMemory(size_t bytes, const char *step)
{
    std::fprintf(stderr, "Out of memory. Asked for %lld bytes\n", static_cast<long long>(bytes));
    std::fprintf(stderr, "Lin-Kernighan: could not build the %s\n", step);
    return false;
}

// Sizes an array of the tour; false (and the messages) when it cannot be had.
template <class T>
bool allocate(std::vector<T> &v, size_t count, const char *step)
{
    // All elements start value-initialised, and the counting code relies on those zeros. A count
    // of zero is a success with an empty array, as for a run without any pairs.
    const size_t bytes = count * sizeof(T);
    if (bytes == 0) {
        std::fputs("Warning: 0 bytes allocated\n", stderr);
        v.clear();
        return true;
    }
    // The size test comes first because assign would otherwise throw a length_error, which is not
    // caught here.
    if (count > v.max_size() || (t_allocationHook && t_allocationHook(bytes)))
        return reportOutOfMemory(bytes, step);
    try {
        v.assign(count, T());
    } catch (const std::bad_alloc &) {
        return reportOutOfMemory(bytes, step);
    }
    return true;
}

// Records handed out from chunks of about 64 KB and given back to a free
// list instead of the heap.
template <class T, int kPerChunk>
class RecordPool
{
public:
    // T needs a next pointer and a default constructor. The name is kept as a pointer and must
    // outlive the pool. Destroying the pool frees all chunks, even those with records still taken
    // out, so no record may be used after that.
    explicit RecordPool(const char *name) : m_name(name) {}
    RecordPool(const RecordPool &) = delete;
    RecordPool &operator=(const RecordPool &) = delete;
    ~RecordPool()
    {
        if (m_nOutstanding != 0)
            std::fprintf(stderr, "%lld %s records not given back once\n", static_cast<long long>(m_nOutstanding),
                         m_name);
        for (T *chunk : m_chunks)
            delete[] chunk;
    }

    // The record still holds what its last user left in it, so the caller must set each field.
    // Null means that no chunk could be had.
    T *Take()
    {
        if (!m_pFree && !refill())
            return nullptr;
        T *r = m_pFree;
        m_pFree = r->next;
        ++m_nOutstanding;
        return r;
    }
    void Give(T *r)
    {
        r->next = m_pFree;
        m_pFree = r;
        --m_nOutstanding;
    }

private:
    // The chunk is owned only once it is in m_chunks, hence the explicit delete when push_back
    // throws.
    bool refill()
    {
        const size_t bytes = sizeof(T) * kPerChunk;
        if (t_allocationHook && t_allocationHook(bytes))
            return reportOutOfMemory(bytes, m_name);
        T *chunk = new (std::nothrow) T[kPerChunk];
        if (!chunk)
            return reportOutOfMemory(bytes, m_name);
        try {
            m_chunks.push_back(chunk);
        } catch (const std::bad_alloc &) {
            delete[] chunk;
            return reportOutOfMemory(bytes, m_name);
        }
        for (int i = 0; i < kPerChunk; ++i) {
            chunk[i].next = m_pFree;
            m_pFree = &chunk[i];
        }
        return true;
    }

    const char *m_name;
    std::vector<T *> m_chunks;
    T *m_pFree = nullptr;
    int64_t m_nOutstanding = 0;
};

struct TQueueRecord
{
    int32_t node = 0;
    TQueueRecord *next = nullptr;
};

// One possible exchange: over is the node to join, other the tour neighbour of over whose edge is
// dropped in return. diff is the joined length minus the dropped one, so negative values are good
// and the gain after the step is gain - diff.
struct TCandidate
{
    int32_t over = 0;
    int32_t other = 0;
    int64_t diff = 0;
    int32_t between = 0; // alternate step: the node lies between t2 and t3
    int32_t useNext = 0; // alternate step: the partner is the node's successor
    TCandidate *next = nullptr;
};

// The library's own subtractive generator.
class SubtractiveRandom
{
public:
    // Any seed is first brought into 0 to kModulus - 1. Steps of 21 modulo 55 visit each of the
    // slots 1 to 54 once, since 21 and 55 share no factor, so the whole state is filled. The 165
    // discarded draws go round the state three times.
    void SeedRandom(int64_t s)
    {
        s %= kModulus;
        if (s < 0)
            s += kModulus;
        m_words[0] = int32_t(s);
        int64_t j = 1;
        int64_t k = s;
        for (int i = 21; i <= 1134; i += 21) {
            m_words[i % 55] = int32_t(j);
            int64_t t = k - j;
            if (t < 0)
                t += kModulus;
            k = j;
            j = t;
        }
        m_a = 0;
        m_b = 24;
        for (int i = 0; i < 165; ++i)
            Draw();
    }
    // Yields 0 to kModulus - 1 and replaces the slot just read. Both indices walk downwards and
    // wrap from 0 to 54, keeping their distance.
    int32_t Draw()
    {
        m_a = m_a == 0 ? 54 : m_a - 1;
        m_b = m_b == 0 ? 54 : m_b - 1;
        int64_t t = int64_t(m_words[m_a]) - m_words[m_b];
        if (t < 0)
            t += kModulus;
        m_words[m_a] = int32_t(t);
        return int32_t(t);
    }

private:
    static constexpr int64_t kModulus = 1000000007;
    int32_t m_words[55] = {};
    int m_a = 0;
    int m_b = 24;
};

// The numbering of node depends on the table: the caller's in the sparse table, the run's in the
// neighbour lists.
struct TNeighbour
{
    int32_t node;
    int32_t length;
};

// First-in first-out list of nodes, each at most once.
class ActiveQueue
{
public:
    // m_inQueue[node] is 1 exactly while the node is in the list, so adding it again is a cheap
    // success. A node may be added again as soon as it has been taken.
    ActiveQueue() : m_pool("queue") {}
    ActiveQueue(const ActiveQueue &) = delete;
    ActiveQueue &operator=(const ActiveQueue &) = delete;
    ~ActiveQueue()
    {
        // Hands the records back before the pool is destroyed, which would otherwise report them
        // as outstanding.
        while (m_pHead)
            Take();
    }

    bool Build(int32_t n) { return allocate(m_inQueue, size_t(n), "active queue"); }
    bool Empty() const { return m_pHead == nullptr; }
    // False when a record could not be had.
    bool Add(int32_t node)
    {
        if (m_inQueue[size_t(node)])
            return true;
        TQueueRecord *r = m_pool.Take();
        if (!r)
            return false;
        r->node = node;
        r->next = nullptr;
        if (m_pTail)
            m_pTail->next = r;
        else
            m_pHead = r;
        m_pTail = r;
        m_inQueue[size_t(node)] = 1;
        return true;
    }
    // The list must not be empty. The tail is cleared along with the last record, or the next Add
    // would link to a record already given back.
    int32_t Take()
    {
        TQueueRecord *r = m_pHead;
        m_pHead = r->next;
        if (!m_pHead)
            m_pTail = nullptr;
        const int32_t node = r->node;
        m_pool.Give(r);
        m_inQueue[size_t(node)] = 0;
        return node;
    }

private:
    RecordPool<TQueueRecord, 4093> m_pool;
    std::vector<uint8_t> m_inQueue;
    TQueueRecord *m_pHead = nullptr;
    TQueueRecord *m_pTail = nullptr;
};

// Added and deleted marks of edges, one byte per a xor b: edges with the same
// xor share a mark.
class EdgeMarks
{
public:
    // The size is a power of two of at least n, so the xor of two node numbers stays inside: n = 5
    // gives 8, and 3 xor 4 is 7. Edges (1, 2) and (4, 7) both give 3 and share a mark. This only
    // changes which candidates are considered, as gains are computed from the lengths.
    bool Build(int32_t n)
    {
        int64_t size = 1;
        while (size < n)
            size *= 2;
        return allocate(m_added, size_t(size), "edge marks") && allocate(m_deleted, size_t(size), "edge marks");
    }
    bool IsAdded(int32_t a, int32_t b) const { return m_added[size_t(a ^ b)] != 0; }
    bool IsDeleted(int32_t a, int32_t b) const { return m_deleted[size_t(a ^ b)] != 0; }
    void SetAdded(int32_t a, int32_t b, uint8_t v) { m_added[size_t(a ^ b)] = v; }
    void SetDeleted(int32_t a, int32_t b, uint8_t v) { m_deleted[size_t(a ^ b)] = v; }

private:
    std::vector<uint8_t> m_added;
    std::vector<uint8_t> m_deleted;
};

// Lengths by slot (a * 257 + b) mod size, tagged with the smaller node; with
// size above n a slot holds one pair of its tag only, so the cache is exact.
// Tag and length share a slot record, so a look-up reads one cache line.
class EdgeLengthCache
{
public:
    // For n = 5 there are 32 slots. Pair (1, 2) falls in 259 mod 32 = 3, and so does (0, 3); their
    // tags differ, so each one replaces the other instead of answering for it. The tag -1 matches
    // no node, so an untouched slot is a miss.
    bool Build(int32_t n)
    {
        int64_t size = 1;
        while (size < 4 * int64_t(n))
            size *= 2;
        m_mask = size - 1;
        if (!allocate(m_slots, size_t(size), "length cache"))
            return false;
        std::fill(m_slots.begin(), m_slots.end(), TSlot{-1, 0});
        return true;
    }
    // a < b; refill(a, b) answers a miss.
    template <class Refill>
    int32_t Length(int32_t a, int32_t b, const Refill &refill)
    {
        TSlot &slot = m_slots[size_t((int64_t(a) * 257 + b) & m_mask)];
        if (slot.tag != a) {
            slot.tag = a;
            slot.length = refill(a, b);
        }
        return slot.length;
    }

private:
    struct TSlot
    {
        int32_t tag;
        int32_t length;
    };
    std::vector<TSlot> m_slots;
    int64_t m_mask = 0;
};

class LkRun
{
public:
    // An object is meant for one Run: the counters, the stamps and the failure flag are not reset
    // at its start.
    LkRun() : m_candidatePool("candidate") {}

    int Run(int32_t n, int64_t m, const int32_t *pairs, const int32_t *lengths, int32_t *outCycle, double *outLength,
            const int32_t *initialCycle, const TLkLengthFallback *fallback, const TLkOptions *options);
    // A run inside another: seeded by the caller, no console lines.
    void SetNested(int64_t seed)
    {
        m_bNested = true;
        m_nSeed = seed;
    }

private:
    bool BuildSparseLengths(int64_t m, const int32_t *pairs, const int32_t *lengths);
    bool BuildNeighbourLists(int64_t m, const int32_t *pairs, const int32_t *lengths);
    // Rows of the sparse table moved to the run's numbers of their nodes.
    bool ReindexSparseRows();
    // Length of a < b (the caller's numbers) from the sparse table, whose row
    // of a is row.
    int32_t sparseLength(int32_t row, int32_t a, int32_t b) const;
    // Length by the run's own node numbers. The cache goes by them too (it is
    // exact in any numbering), so nodes near on the tour share cache lines;
    // only a miss looks up the caller's numbers.
    int32_t length(int32_t a, int32_t b)
    {
        // Hits in the cache count as well, since this number measures work done and not misses.
        // The cache wants the smaller run number first, while the sparse table is keyed by the
        // smaller caller number, so the order is decided again on a miss.
        ++m_nLookups;
        if (a > b)
            std::swap(a, b);
        return m_cache.Length(a, b, [this](int32_t x, int32_t y) {
            const int32_t ox = m_outer[size_t(x)];
            const int32_t oy = m_outer[size_t(y)];
            return ox < oy ? sparseLength(x, ox, oy) : sparseLength(y, oy, ox);
        });
    }
    // Length of a closed cycle of the caller's node numbers.
    double cycleLength(const std::vector<int32_t> &cycle);

    // A failed add is only recorded, because the search cannot return an error from its depth.
    // ImproveTour stops on the flag and Run then gives up.
    void enqueue(int32_t node)
    {
        if (!m_queue.Add(node))
            m_bFailed = true;
    }

    // Marks stay keyed by the caller's node numbers, so edges share them
    // exactly as they would without the renumbering.
    bool isAdded(int32_t a, int32_t b) const { return m_marks.IsAdded(m_outer[size_t(a)], m_outer[size_t(b)]); }
    bool isDeleted(int32_t a, int32_t b) const { return m_marks.IsDeleted(m_outer[size_t(a)], m_outer[size_t(b)]); }
    void markAdded(int32_t a, int32_t b, uint8_t v) { m_marks.SetAdded(m_outer[size_t(a)], m_outer[size_t(b)], v); }
    void markDeleted(int32_t a, int32_t b, uint8_t v)
    {
        m_marks.SetDeleted(m_outer[size_t(a)], m_outer[size_t(b)], v);
    }

    // Keeps the best `breadth` candidates of the list at head, in increasing
    // diff, earlier ones first among equals.
    void keep(TCandidate *&head, int &count, int breadth, int32_t over, int32_t other, int64_t diff,
              int32_t between, int32_t useNext);
    void release(TCandidate *head);

    // The breadth best moves from last, in increasing diff.
    TCandidate *LookAhead(int32_t first, int32_t last, int64_t gain, int breadth);
    void RandomPermutation(std::vector<int32_t> &order);
    int64_t ImproveTour();
    int LkStep(int level, int64_t gain, int64_t &gstar, int32_t first, int32_t last);
    int LkStepNoBack(int level, int64_t gain, int64_t &gstar, int32_t first, int32_t last);
    int64_t LkAlternateFirstStep(int64_t g, int32_t t1, int32_t t2);
    // The kicks after the descent, until they have done work more (lengths
    // looked up and the flips' work) or patience of it in a row brought no
    // shorter tour; returns how much shorter they made the tour.
    int64_t ChainKicks(int64_t work, int64_t patience, int32_t keepA, int32_t keepB);
    // The stretches of the tour between its long edges, reordered and turned
    // by a tour of their ends; returns how much shorter that made the tour.
    int64_t ReorderChains();
    // A console line of the tour; a nested run writes none.
    void say(const char *format, ...) const;

    const TNeighbour *neighbours(int32_t x) const { return &m_neighbours[size_t(m_neighbourStart[size_t(x)])]; }

    int32_t m_n = 0;
    // Lengths looked up so far: with the flips' work, the kicks' measure.
    int64_t m_nLookups = 0;
    // While kicked: the narrower breadth and no alternate first step.
    bool m_bKicking = false;
    bool m_bNested = false;
    int64_t m_nSeed = 0;
    // The run numbers the nodes by their position in the initial cycle, so
    // nodes that lie close on the tour also lie close in memory; everything
    // that depends on node numbers (list order, marks, queue order, the
    // result) still goes by the caller's numbers.
    std::vector<int32_t> m_outer; // run's number -> caller's
    std::vector<int32_t> m_inner; // caller's number -> run's
    bool m_bFailed = false;
    // Used for pairs outside the table when there is no fallback.
    int32_t m_nDefaultLength = 0;
    TLkLengthFallback m_fallback;

    // Sparse table: per smaller node its partners, sorted by node; after
    // ReindexSparseRows the rows go by the run's numbers, the partners stay the
    // caller's.
    std::vector<int64_t> m_sparseStart;
    std::vector<TNeighbour> m_sparse;

    EdgeLengthCache m_cache;

    std::vector<int64_t> m_neighbourStart;
    std::vector<TNeighbour> m_neighbours;

    EdgeMarks m_marks;
    ActiveQueue m_queue;
    // A node is barred from the current alternate step when its stamp equals m_nStamp, so raising
    // that number clears all of them at once.
    std::vector<int32_t> m_stamps;
    int32_t m_nStamp = 0;

    RecordPool<TCandidate, 2046> m_candidatePool;

    TourFlipper m_tour;
    SubtractiveRandom m_random;
};

// Counts the pairs of each smaller node, turns the counts into row starts, then fills the rows.
// Both passes must skip the same pairs (out of range, or a node with itself), or the rows would
// overrun each other. A pair given twice keeps both entries.
bool LkRun::BuildSparseLengths(int64_t m, const int32_t *pairs, const int32_t *lengths)
{
    if (!allocate(m_sparseStart, size_t(m_n) + 1, "sparse length table"))
        return false;
    int64_t used = 0;
    int64_t maxLength = 0;
    for (int64_t i = 0; i < m; ++i) {
        int32_t a = pairs[2 * i];
        int32_t b = pairs[2 * i + 1];
        if (a < 0 || b < 0 || a >= m_n || b >= m_n || a == b)
            continue;
        // Counting one place further on makes the running sum below yield the start of each row
        // directly.
        ++m_sparseStart[size_t(std::min(a, b)) + 1];
        ++used;
        maxLength = std::max<int64_t>(maxLength, lengths[i]);
    }
    for (int32_t a = 0; a < m_n; ++a)
        m_sparseStart[size_t(a) + 1] += m_sparseStart[size_t(a)];
    if (!allocate(m_sparse, size_t(used), "sparse length table"))
        return false;
    std::vector<int64_t> fill;
    if (!allocate(fill, size_t(m_n), "sparse length table"))
        return false;
    for (int32_t a = 0; a < m_n; ++a)
        fill[size_t(a)] = m_sparseStart[size_t(a)];
    for (int64_t i = 0; i < m; ++i) {
        int32_t a = pairs[2 * i];
        int32_t b = pairs[2 * i + 1];
        if (a < 0 || b < 0 || a >= m_n || b >= m_n || a == b)
            continue;
        if (a > b)
            std::swap(a, b);
        const int64_t at = fill[size_t(a)]++;
        m_sparse[size_t(at)] = TNeighbour{b, lengths[i]};
    }
    // Sorted by partner so a look-up is a binary search; equal partners keep
    // their input order, so the first given pair still answers.
    const auto byNode = [](const TNeighbour &x, const TNeighbour &y) { return x.node < y.node; };
    for (int32_t a = 0; a < m_n; ++a) {
        TNeighbour *begin = m_sparse.data() + m_sparseStart[size_t(a)];
        TNeighbour *end = m_sparse.data() + m_sparseStart[size_t(a) + 1];
        if (!std::is_sorted(begin, end, byNode))
            std::stable_sort(begin, end, byNode);
    }
    // The default is dearer than a whole tour of listed edges, so a missing pair is avoided where
    // possible: 100 nodes and a longest edge of 999 give 100 x 1000 = 100000. The cap takes over
    // when that product would pass 8388607.
    if ((maxLength + 1) * int64_t(m_n) * 256 > 2147483647LL) {
        m_nDefaultLength = 8388607;
        say("WARNING: Large edge lengths in sparse graph\n");
    } else {
        m_nDefaultLength = int32_t(int64_t(m_n) * (maxLength + 1));
    }
    say("Default Edge Length: %d\n", m_nDefaultLength);
    return true;
}

// Row i becomes the row of the caller's node m_outer[i], which is why Run fills m_outer first. The
// order inside each row is kept, so the binary search still works.
bool LkRun::ReindexSparseRows()
{
    std::vector<int64_t> start;
    std::vector<TNeighbour> rows;
    if (!allocate(start, size_t(m_n) + 1, "sparse length table")
        || !allocate(rows, m_sparse.size(), "sparse length table"))
        return false;
    for (int32_t i = 0; i < m_n; ++i) {
        const int32_t a = m_outer[size_t(i)];
        const int64_t from = m_sparseStart[size_t(a)];
        const int64_t count = m_sparseStart[size_t(a) + 1] - from;
        std::copy(m_sparse.begin() + from, m_sparse.begin() + from + count, rows.begin() + start[size_t(i)]);
        start[size_t(i) + 1] = start[size_t(i)] + count;
    }
    m_sparseStart.swap(start);
    m_sparse.swap(rows);
    return true;
}

// Needs a < b, since a pair is stored under its smaller node only. A pair not in the table goes to
// the fallback in the caller's numbers, or gets the default length.
int32_t LkRun::sparseLength(int32_t row, int32_t a, int32_t b) const
{
    const TNeighbour *begin = m_sparse.data() + m_sparseStart[size_t(row)];
    const TNeighbour *end = m_sparse.data() + m_sparseStart[size_t(row) + 1];
    const TNeighbour *it =
        std::lower_bound(begin, end, b, [](const TNeighbour &x, int32_t node) { return x.node < node; });
    if (it != end && it->node == b)
        return it->length;
    if (m_fallback.pfnLength)
        return m_fallback.pfnLength(m_fallback.pContext, a, b);
    return m_nDefaultLength;
}

// Lists by the run's node numbers, each sorted by length and then by the
// caller's node number.
bool LkRun::BuildNeighbourLists(int64_t m, const int32_t *pairs, const int32_t *lengths)
{
    // Each pair goes into the lists of both its nodes, and a pair given twice appears twice in
    // each. As with the sparse rows, the counting and the filling pass must skip the same pairs.
    if (!allocate(m_neighbourStart, size_t(m_n) + 1, "neighbour lists"))
        return false;
    int64_t total = 0;
    for (int64_t i = 0; i < m; ++i) {
        const int32_t a = pairs[2 * i];
        const int32_t b = pairs[2 * i + 1];
        if (a < 0 || b < 0 || a >= m_n || b >= m_n || a == b)
            continue;
        ++m_neighbourStart[size_t(m_inner[size_t(a)]) + 1];
        ++m_neighbourStart[size_t(m_inner[size_t(b)]) + 1];
        total += 2;
    }
    // Degrees 2 and 1 give the starts 0, 3 and 5, leaving one free entry behind each list.
    for (int32_t a = 0; a < m_n; ++a)
        m_neighbourStart[size_t(a) + 1] += m_neighbourStart[size_t(a)] + 1; // one sentinel each
    if (!allocate(m_neighbours, size_t(total + m_n), "neighbour lists"))
        return false;
    std::vector<int64_t> fill;
    if (!allocate(fill, size_t(m_n), "neighbour lists"))
        return false;
    for (int32_t a = 0; a < m_n; ++a)
        fill[size_t(a)] = m_neighbourStart[size_t(a)];
    for (int64_t i = 0; i < m; ++i) {
        const int32_t a = pairs[2 * i];
        const int32_t b = pairs[2 * i + 1];
        if (a < 0 || b < 0 || a >= m_n || b >= m_n || a == b)
            continue;
        const int32_t ia = m_inner[size_t(a)];
        const int32_t ib = m_inner[size_t(b)];
        m_neighbours[size_t(fill[size_t(ia)]++)] = TNeighbour{ib, lengths[i]};
        m_neighbours[size_t(fill[size_t(ib)]++)] = TNeighbour{ia, lengths[i]};
    }
    // After the filling, fill[a] points at the free entry, where the end mark goes. Sorting by
    // length lets the search loops stop at the first neighbour that is too long.
    for (int32_t a = 0; a < m_n; ++a) {
        TNeighbour *begin = &m_neighbours[size_t(m_neighbourStart[size_t(a)])];
        TNeighbour *end = &m_neighbours[size_t(fill[size_t(a)])];
        std::sort(begin, end, [this](const TNeighbour &x, const TNeighbour &y) {
            return x.length != y.length ? x.length < y.length : m_outer[size_t(x.node)] < m_outer[size_t(y.node)];
        });
        *end = TNeighbour{-1, kSentinelLength};
    }
    return true;
}

// Sums whole numbers in a double, which stays exact up to 2^53, so Run can compare the result for
// equality.
double LkRun::cycleLength(const std::vector<int32_t> &cycle)
{
    double sum = 0;
    for (int32_t i = 1; i < m_n; ++i)
        sum += length(m_inner[size_t(cycle[size_t(i) - 1])], m_inner[size_t(cycle[size_t(i)])]);
    sum += length(m_inner[size_t(cycle[0])], m_inner[size_t(cycle[size_t(m_n) - 1])]);
    return sum;
}

// Inserts through a pointer to the link, so the head needs no special case. A candidate with
// breadth or more entries before it is dropped without taking a record. With breadth 2 and diffs
// 5, 3, 3 the list ends as the two 3s in the order they came. Without a record the failure flag is
// set and the list stays as it was.
void LkRun::keep(TCandidate *&head, int &count, int breadth, int32_t over, int32_t other, int64_t diff,
                 int32_t between, int32_t useNext)
{
    TCandidate **at = &head;
    int position = 0;
    while (*at && (*at)->diff <= diff) {
        at = &(*at)->next;
        ++position;
    }
    if (position >= breadth)
        return;
    TCandidate *c = m_candidatePool.Take();
    if (!c) {
        m_bFailed = true;
        return;
    }
    c->over = over;
    c->other = other;
    c->diff = diff;
    c->between = between;
    c->useNext = useNext;
    c->next = *at;
    *at = c;
    if (++count > breadth) {
        TCandidate **last = &head;
        while ((*last)->next)
            last = &(*last)->next;
        m_candidatePool.Give(*last);
        *last = nullptr;
        --count;
    }
}

void LkRun::release(TCandidate *head)
{
    while (head) {
        TCandidate *next = head->next;
        m_candidatePool.Give(head);
        head = next;
    }
}

// The tour is seen as a path whose ends first and last were joined by the edge just dropped, with
// last following first. Joining last to over means dropping the edge before over. Only neighbours
// no longer than the gain so far count, so the running gain never turns negative on an added edge.
// The caller must release the list.
TCandidate *LkRun::LookAhead(int32_t first, int32_t last, int64_t gain, int breadth)
{
    TCandidate *list = nullptr;
    int count = 0;
    const int32_t lastNext = m_tour.Next(last);
    for (const TNeighbour *nb = neighbours(last); nb->node >= 0 && nb->length <= gain; ++nb) {
        const int32_t over = nb->node;
        // An edge dropped in this chain must not come back, joining first would merely close the
        // tour, and lastNext is already next to last.
        if (isDeleted(last, over) || over == first || over == lastNext)
            continue;
        const int32_t other = m_tour.Prev(over);
        if (isAdded(over, other))
            continue;
        keep(list, count, breadth, over, other, int64_t(nb->length) - length(over, other), 0, 0);
    }
    return list;
}

// Swaps each position from the last down with a random one not above it. The same generator state
// gives the same order.
void LkRun::RandomPermutation(std::vector<int32_t> &order)
{
    const int32_t n = int32_t(order.size());
    for (int32_t i = 0; i < n; ++i)
        order[size_t(i)] = i;
    for (int32_t k = n; k >= 2; --k)
        std::swap(order[size_t(k) - 1], order[size_t(m_random.Draw() % k)]);
}

// Tries the candidates in turn and goes deeper after each. Returns 1 with the tour left at the
// point where gstar was reached, or 0 with the tour and the marks as they were. gstar is the best
// gain of a closed tour so far, and only a larger one counts as a hit.
int LkRun::LkStep(int level, int64_t gain, int64_t &gstar, int32_t first, int32_t last)
{
    if (level >= 4)
        return LkStepNoBack(level, gain, gstar, first, last);
    const int breadth = m_bKicking ? kKickBreadth[level] : kBreadth[level];

    TCandidate *list = LookAhead(first, last, gain, breadth);

    for (TCandidate *c = list; c; c = c->next) {
        const int32_t over = c->over;
        const int32_t newlast = c->other;
        const int64_t g = gain - c->diff;
        bool hit = false;
        // The gain if the tour is closed here. From a dropped edge of 100, joining 30 and dropping
        // 50 gives g = 120; with a closing edge of 90 the tour is 30 shorter.
        const int64_t value = g - length(newlast, first);
        if (value > gstar) {
            gstar = value;
            hit = true;
        }
        // Turns the stretch around so that newlast follows first, as the next level expects. The
        // same call with swapped arguments takes it back.
        m_tour.Flip(last, newlast);
        if (level < kMaxLevel) {
            // The marks hold for the deeper levels only and are cleared on success too, so that
            // they do not hinder later searches.
            markAdded(last, over, 1);
            markDeleted(newlast, over, 1);
            if (LkStep(level + 1, g, gstar, first, newlast))
                hit = true;
            markAdded(last, over, 0);
            markDeleted(newlast, over, 0);
        }
        // A deeper level that failed has undone its own flips, so a hit at this level alone also
        // leaves the right tour behind.
        if (hit) {
            enqueue(over);
            enqueue(newlast);
            release(list);
            return 1;
        }
        m_tour.Flip(newlast, last);
    }
    release(list);
    return 0;
}

// The deep levels follow one candidate only, the best from either end of the path, and do not try
// a second if it fails. Returns 1 or 0 with the same promise about the tour as LkStep.
int LkRun::LkStepNoBack(int level, int64_t gain, int64_t &gstar, int32_t first, int32_t last)
{
    // A neighbour must be short enough to leave more than the best gain so far, and the demand
    // grows with depth: gain 100, gstar 30 and level 5 admit lengths below 65.
    const int64_t bound = gain - gstar - level;
    bool found = false;
    bool fromFirst = false;
    int32_t bestOver = 0;
    int32_t bestOther = 0;
    int64_t bestDiff = 0;

    const int32_t lastNext = m_tour.Next(last);
    for (const TNeighbour *nb = neighbours(last); nb->node >= 0 && nb->length < bound; ++nb) {
        const int32_t over = nb->node;
        if (isDeleted(last, over) || over == first || over == lastNext)
            continue;
        const int32_t other = m_tour.Prev(over);
        if (isAdded(over, other))
            continue;
        const int64_t diff = int64_t(nb->length) - length(over, other);
        if (!found || diff < bestDiff) {
            found = true;
            bestOver = over;
            bestOther = other;
            bestDiff = diff;
        }
    }
    // Mirror image of the loop above: the path grows at first, so the dropped edge lies after
    // over. Both loops share one best candidate, and on a tie the one found from last stays.
    const int32_t firstPrev = m_tour.Prev(first);
    for (const TNeighbour *nb = neighbours(first); nb->node >= 0 && nb->length < bound; ++nb) {
        const int32_t over = nb->node;
        if (isDeleted(first, over) || over == last || over == firstPrev)
            continue;
        const int32_t other = m_tour.Next(over);
        if (isAdded(over, other))
            continue;
        const int64_t diff = int64_t(nb->length) - length(over, other);
        if (!found || diff < bestDiff) {
            found = true;
            fromFirst = true;
            bestOver = over;
            bestOther = other;
            bestDiff = diff;
        }
    }
    if (!found)
        return 0;

    const int64_t g = gain - bestDiff;
    const int32_t over = bestOver;
    const int32_t other = bestOther;
    bool hit = false;
    if (!fromFirst) {
        const int64_t value = g - length(other, first);
        if (value > gstar) {
            gstar = value;
            hit = true;
        }
        m_tour.Flip(last, other);
        if (level < kMaxLevel) {
            markAdded(last, over, 1);
            markDeleted(other, over, 1);
            if (LkStep(level + 1, g, gstar, first, other))
                hit = true;
            markAdded(last, over, 0);
            markDeleted(other, over, 0);
        }
        if (!hit)
            m_tour.Flip(other, last);
    } else {
        const int64_t value = g - length(other, last);
        if (value > gstar) {
            gstar = value;
            hit = true;
        }
        // Here the stretch from other to first is turned, which makes other the new first end
        // while last stays where it is.
        m_tour.Flip(other, first);
        if (level < kMaxLevel) {
            markAdded(first, over, 1);
            markDeleted(other, over, 1);
            if (LkStep(level + 1, g, gstar, other, last))
                hit = true;
            markAdded(first, over, 0);
            markDeleted(other, over, 0);
        }
        if (!hit)
            m_tour.Flip(first, other);
    }
    if (!hit)
        return 0;
    enqueue(over);
    enqueue(other);
    return 1;
}

// Tries the other neighbour of t3, which the normal step leaves out. Joining t2 to t3 and dropping
// (t3, t4) with t4 after t3 cuts the tour into a ring t2..t3 and a path t4..t1, so one or two more
// exchanges are needed to join them. Returns the gain with the new tour in place, or 0 with the
// old tour restored. It relies on t2 following t1.
int64_t LkRun::LkAlternateFirstStep(int64_t g, int32_t t1, int32_t t2)
{
    TCandidate *list1 = nullptr;
    int count1 = 0;
    for (const TNeighbour *nb = neighbours(t2); nb->node >= 0 && nb->length <= g; ++nb) {
        const int32_t t3 = nb->node;
        if (t3 == t1)
            continue;
        const int32_t t4 = m_tour.Next(t3);
        keep(list1, count1, 4, t3, t4, int64_t(nb->length) - length(t3, t4), 0, 0);
    }

    for (TCandidate *c1 = list1; c1; c1 = c1->next) {
        const int32_t t3 = c1->over;
        const int32_t t4 = c1->other;
        // Bars t1, t2 and t3, and the node after t4 because it is already joined to t4.
        ++m_nStamp;
        m_stamps[size_t(t1)] = m_nStamp;
        m_stamps[size_t(t2)] = m_nStamp;
        m_stamps[size_t(t3)] = m_nStamp;
        m_stamps[size_t(m_tour.Next(t4))] = m_nStamp;
        markAdded(t2, t3, 1);
        markDeleted(t3, t4, 1);
        const int64_t g2 = g - c1->diff;

        TCandidate *list2 = nullptr;
        int count2 = 0;
        for (const TNeighbour *nb = neighbours(t4); nb->node >= 0 && nb->length <= g2; ++nb) {
            const int32_t t5 = nb->node;
            if (m_stamps[size_t(t5)] == m_nStamp)
                continue;
            // A t5 inside the ring opens it, and either neighbour of t5 can then be t6. A t5 on
            // the path leaves the ring closed, so only the node before it is taken and a third
            // exchange must follow.
            if (m_tour.Sequence(t2, t5, t3)) {
                const int32_t p = m_tour.Prev(t5);
                keep(list2, count2, 3, t5, p, int64_t(nb->length) - length(t5, p), 1, 0);
                const int32_t q = m_tour.Next(t5);
                keep(list2, count2, 3, t5, q, int64_t(nb->length) - length(t5, q), 1, 1);
            } else {
                const int32_t p = m_tour.Prev(t5);
                keep(list2, count2, 3, t5, p, int64_t(nb->length) - length(t5, p), 0, 0);
            }
        }

        for (TCandidate *c2 = list2; c2; c2 = c2->next) {
            const int32_t t5 = c2->over;
            const int32_t t6 = c2->other;
            const int64_t g3 = g2 - c2->diff;
            markAdded(t4, t5, 1);
            int64_t gstar = 0;
            bool success = false;
            if (c2->between) {
                gstar = std::max<int64_t>(0, g3 - length(t6, t1));
                // The order t1 t2..t5 t6..t3 t4 becomes t1 t6..t3 t2..t5 t4. The three flips must
                // run in this order, because each one works on what the one before left.
                if (c2->useNext) {
                    m_tour.Flip(t2, t3);
                    m_tour.Flip(t5, t2);
                    m_tour.Flip(t3, t6);
                } else {
                    m_tour.Flip(t2, t6);
                    m_tour.Flip(t5, t3);
                }
                markDeleted(t5, t6, 1);
                // The chain goes on as usual from t6, which now follows t1. Starting at level 2
                // keeps the breadth small.
                const int hit = LkStep(2, g3, gstar, t1, t6);
                markDeleted(t5, t6, 0);
                success = hit || gstar > 0;
                // Undoing means the same flips in reverse order, each with its arguments swapped.
                if (!success) {
                    if (c2->useNext) {
                        m_tour.Flip(t6, t3);
                        m_tour.Flip(t2, t5);
                        m_tour.Flip(t3, t2);
                    } else {
                        m_tour.Flip(t3, t5);
                        m_tour.Flip(t6, t2);
                    }
                }
                if (success) {
                    enqueue(t3);
                    enqueue(t4);
                    enqueue(t5);
                    enqueue(t6);
                }
            } else {
                // The third exchange looks for a t7 inside the ring. Both of its neighbours are
                // possible as t8, because either way the ring opens and can be joined to the path.
                markDeleted(t5, t6, 1);
                TCandidate *list3 = nullptr;
                int count3 = 0;
                for (const TNeighbour *nb = neighbours(t6); nb->node >= 0 && nb->length <= g3; ++nb) {
                    const int32_t t7 = nb->node;
                    if (m_stamps[size_t(t7)] == m_nStamp || !m_tour.Sequence(t2, t7, t3))
                        continue;
                    const int32_t p = m_tour.Prev(t7);
                    keep(list3, count3, 3, t7, p, int64_t(nb->length) - length(t7, p), 0, 0);
                    const int32_t q = m_tour.Next(t7);
                    keep(list3, count3, 3, t7, q, int64_t(nb->length) - length(t7, q), 0, 1);
                }
                for (TCandidate *c3 = list3; c3 && !success; c3 = c3->next) {
                    const int32_t t7 = c3->over;
                    const int32_t t8 = c3->other;
                    const int64_t g4 = g3 - c3->diff;
                    gstar = std::max<int64_t>(0, g4 - length(t8, t1));
                    // With t8 after t7 the order becomes t1 t8..t3 t2..t7 t6..t4 t5, otherwise t1
                    // t8..t2 t3..t7 t6..t4 t5. In both cases t8 follows t1, ready for LkStep.
                    if (c3->useNext) {
                        m_tour.Flip(t2, t6);
                        m_tour.Flip(t6, t8);
                        m_tour.Flip(t4, t2);
                    } else {
                        m_tour.Flip(t2, t8);
                        m_tour.Flip(t7, t3);
                        m_tour.Flip(t4, t6);
                    }
                    markAdded(t6, t7, 1);
                    markDeleted(t7, t8, 1);
                    const int hit = LkStep(3, g4, gstar, t1, t8);
                    markAdded(t6, t7, 0);
                    markDeleted(t7, t8, 0);
                    success = hit || gstar > 0;
                    if (success) {
                        enqueue(t3);
                        enqueue(t4);
                        enqueue(t5);
                        enqueue(t6);
                        enqueue(t7);
                        enqueue(t8);
                    } else if (c3->useNext) {
                        m_tour.Flip(t2, t4);
                        m_tour.Flip(t8, t6);
                        m_tour.Flip(t6, t2);
                    } else {
                        m_tour.Flip(t6, t4);
                        m_tour.Flip(t3, t7);
                        m_tour.Flip(t8, t2);
                    }
                }
                release(list3);
                markDeleted(t5, t6, 0);
            }
            markAdded(t4, t5, 0);
            // On success gstar is above 0, so the caller can tell it from the 0 of a failure. The
            // marks and both lists must be cleared before leaving here.
            if (success) {
                markAdded(t2, t3, 0);
                markDeleted(t3, t4, 0);
                release(list2);
                release(list1);
                return gstar;
            }
        }
        release(list2);
        markAdded(t2, t3, 0);
        markDeleted(t3, t4, 0);
    }
    release(list1);
    return 0;
}

// Takes a node, drops the edge to its successor and searches for something better. After a gain
// the nodes touched are queued again, as their surroundings have changed. Each gain makes the tour
// strictly shorter and there are finitely many tours, so the queue runs empty. Returns the sum of
// the gains.
int64_t LkRun::ImproveTour()
{
    int64_t total = 0;
    while (!m_queue.Empty() && !m_bFailed) {
        const int32_t t1 = m_queue.Take();
        const int32_t t2 = m_tour.Next(t1);
        const int64_t g = length(t1, t2);
        int64_t gstar = 0;
        markDeleted(t1, t2, 1);
        int64_t gain;
        if (LkStep(0, g, gstar, t1, t2) == 1)
            gain = gstar;
        else
            gain = m_bKicking ? 0 : LkAlternateFirstStep(g, t1, t2);
        markDeleted(t1, t2, 0);
        if (gain != 0) {
            enqueue(t1);
            enqueue(t2);
            if (gain > 0)
                total += gain;
        }
    }
    return total;
}

// Work is counted in lookups and flips instead of clock time, so the speed of the machine does not
// change the result. The budget is checked between kicks, so the last one may overrun it. A
// patience of 0 or less switches that limit off. keepA and keepB are the caller's numbers of two
// nodes to hold together; invalid or equal ones are ignored.
int64_t LkRun::ChainKicks(int64_t work, int64_t patience, int32_t keepA, int32_t keepB)
{
    int64_t total = 0;
    const bool keep = keepA >= 0 && keepB >= 0 && keepA < m_n && keepB < m_n && keepA != keepB;
    const int32_t ka = keep ? m_inner[size_t(keepA)] : 0;
    const int32_t kb = keep ? m_inner[size_t(keepB)] : 0;
    const auto together = [&] { return m_tour.Next(ka) == kb || m_tour.Prev(ka) == kb; };
    // A third of the tour at most, so that the walk from a to nc cannot come round to a: with 8
    // nodes each stretch has up to 2 nodes and nc lies at most 5 steps on. The limit of 50 applies
    // from 152 nodes on.
    const int32_t stretch = std::max<int32_t>(1, std::min<int32_t>(kKickStretch, (m_n - 2) / 3));
    const auto done = [&] { return m_nLookups + m_tour.Work(); };
    const int64_t budget = done() + work;
    m_bKicking = true;
    int64_t lastGain = done();
    while (done() < budget && (patience <= 0 || done() - lastGain < patience) && !m_bFailed) {
        // Two neighbouring stretches after a swap places: edges (a, na),
        // (b, nb) and (c, nc) become (a, nb), (c, na) and (b, nc).
        const int32_t a = int32_t(m_random.Draw() % m_n);
        int32_t b = a;
        for (int32_t i = 1 + m_random.Draw() % stretch; i > 0; --i)
            b = m_tour.Next(b);
        int32_t c = b;
        for (int32_t i = 1 + m_random.Draw() % stretch; i > 0; --i)
            c = m_tour.Next(c);
        const int32_t na = m_tour.Next(a);
        const int32_t nb = m_tour.Next(b);
        const int32_t nc = m_tour.Next(c);
        // What the kick itself adds to the tour length, which the repair has to win back.
        const int64_t worse = int64_t(length(a, nb)) + length(c, na) + length(b, nc) - length(a, na) - length(b, nb)
                              - length(c, nc);
        const bool held = keep && together();
        // Opened before the kick, so that undoing takes back the kick and all repairs made after
        // it.
        m_tour.BeginJournal();
        m_tour.Flip(na, c);
        m_tour.Flip(c, nb);
        m_tour.Flip(b, na);
        for (const int32_t v : {a, na, b, nb, c, nc})
            enqueue(v);
        const int64_t gain = ImproveTour();
        // With a kick that costs 12 and a repair that wins 15, the tour is 3 shorter. An equal
        // length is accepted too, which lets the tour drift, but does not restart the patience.
        // Two held nodes that were neighbours before must still be so.
        if (gain >= worse && (!held || together())) {
            m_tour.EndJournal();
            total += gain - worse;
            if (gain > worse)
                lastGain = done();
        } else {
            m_tour.UndoJournal();
        }
    }
    m_bKicking = false;
    return total;
}

// Treats each stretch between long edges as a unit and finds a better order and direction for the
// units with a second, smaller run over their ends. Returns 0 and leaves the tour alone when there
// are fewer than three long edges, when the lengths are too large, or when the result is no
// better.
int64_t LkRun::ReorderChains()
{
    std::vector<int32_t> cycle(static_cast<size_t>(m_n));
    for (int32_t i = 0, x = 0; i < m_n; ++i, x = m_tour.Next(x))
        cycle[size_t(i)] = x;
    // The end mark is not counted in the degree. A node with fewer than five neighbours uses its
    // longest one, and the floor of 1 avoids a division by zero.
    const auto fifth = [&](int32_t v) {
        const int64_t degree = m_neighbourStart[size_t(v) + 1] - m_neighbourStart[size_t(v)] - 1;
        return degree <= 0 ? int64_t(1) : std::max<int64_t>(1, neighbours(v)[std::min<int64_t>(4, degree - 1)].length);
    };
    // Cut edges by position (the edge after it), longest against their ends
    // first when there are too many.
    std::vector<std::pair<double, int32_t>> longEdges;
    for (int32_t i = 0; i < m_n; ++i) {
        const int32_t u = cycle[size_t(i)];
        const int32_t v = cycle[size_t((i + 1) % m_n)];
        // An edge of 90 between ends with values 20 and 10 gives 90 / 20 = 4.5 and is cut.
        const double ratio = double(length(u, v)) / double(std::max(fifth(u), fifth(v)));
        // The ratio is stored negated so that the ascending selection below keeps the largest
        // ones.
        if (ratio > kChainEdgeFactor)
            longEdges.emplace_back(-ratio, i);
    }
    if (longEdges.size() < 3)
        return 0;
    if (longEdges.size() > size_t(kMaxChains)) {
        std::nth_element(longEdges.begin(), longEdges.begin() + kMaxChains, longEdges.end());
        longEdges.resize(size_t(kMaxChains));
    }
    std::vector<int32_t> cuts;
    for (const auto &e : longEdges)
        cuts.push_back(e.second);
    std::sort(cuts.begin(), cuts.end());

    // Chain j runs from position cuts[j] + 1 to cuts[j + 1]; its ends are
    // nodes 2j (first) and 2j + 1 (last) of the chain tour.
    const int32_t k = int32_t(cuts.size());
    const int32_t ends = 2 * k;
    std::vector<int32_t> from(static_cast<size_t>(k));
    std::vector<int32_t> count(static_cast<size_t>(k));
    // The last chain may wrap past the end of the cycle. With 10 nodes and cuts at 2, 6 and 9 the
    // chains start at 3, 7 and 0 and have 4, 3 and 3 nodes.
    for (int32_t j = 0; j < k; ++j) {
        from[size_t(j)] = (cuts[size_t(j)] + 1) % m_n;
        count[size_t(j)] = (cuts[size_t((j + 1) % k)] - from[size_t(j)] + m_n) % m_n + 1;
    }
    const auto endNode = [&](int32_t e) {
        const int32_t j = e / 2;
        return cycle[size_t(e % 2 == 0 ? from[size_t(j)] : (from[size_t(j)] + count[size_t(j)] - 1) % m_n)];
    };
    // The two ends of a chain with a single node are the same node, which has no length to look
    // up.
    const auto between = [&](int32_t a, int32_t b) {
        const int32_t x = endNode(a), y = endNode(b);
        return x == y ? 0 : length(x, y);
    };
    // Pairs inside a chain cost nothing and every other pair its length plus
    // the longest, so a tour that drops an inside pair is longer than any
    // that keeps them all.
    int64_t longest = 0;
    for (int32_t a = 0; a < ends; ++a)
        for (int32_t b = a + 1; b < ends; ++b)
            if (a / 2 != b / 2)
                longest = std::max<int64_t>(longest, between(a, b));
    // The dearest pair handed on costs 2 x longest + 1, which must fit well within an int32_t.
    if (2 * longest + 1 > 1000000000)
        return 0;
    std::vector<int32_t> pairs;
    std::vector<int32_t> lengths;
    pairs.reserve(size_t(ends) * size_t(ends - 1));
    lengths.reserve(size_t(ends) * size_t(ends - 1) / 2);
    for (int32_t a = 0; a < ends; ++a)
        for (int32_t b = a + 1; b < ends; ++b) {
            pairs.push_back(a);
            pairs.push_back(b);
            lengths.push_back(a / 2 == b / 2 ? 0 : int32_t(between(a, b) + longest + 1));
        }
    const auto outside = [&](const std::vector<int32_t> &c) {
        int64_t sum = 0;
        for (int32_t i = 0; i < ends; ++i)
            if (c[size_t(i)] / 2 != c[size_t((i + 1) % ends)] / 2)
                sum += between(c[size_t(i)], c[size_t((i + 1) % ends)]);
        return sum;
    };
    // Ends in the order 0, 1, 2, ... describe the present tour, so the smaller run starts from it.
    std::vector<int32_t> start(static_cast<size_t>(ends));
    for (int32_t e = 0; e < ends; ++e)
        start[size_t(e)] = e;
    std::vector<int32_t> order(static_cast<size_t>(ends));
    double orderLength = 0;
    {
        // Its seed comes from this run's generator, so the whole result still hangs on one seed.
        // It gets no options and therefore does no kicks or chain reordering of its own. A failure
        // there only means that nothing is reordered.
        LkRun chains;
        chains.SetNested(m_random.Draw());
        if (chains.Run(ends, int64_t(lengths.size()), pairs.data(), lengths.data(), order.data(), &orderLength,
                       start.data(), nullptr, nullptr) != 0)
            return 0;
    }
    // Every chain whole: its two ends next to each other.
    for (int32_t i = 0; i < ends; ++i) {
        const int32_t e = order[size_t(i)];
        if (order[size_t((i + 1) % ends)] / 2 != e / 2 && order[size_t((i + ends - 1) % ends)] / 2 != e / 2)
            return 0;
    }
    // Measured with the real lengths between chains, without the surcharge given to the smaller
    // run.
    const int64_t gain = outside(start) - outside(order);
    if (gain <= 0)
        return 0;
    // Finds where a chain begins in the new order, so that steps of two land on the end each chain
    // is entered by. The check above guarantees that such a place exists.
    int32_t at = 0;
    while (order[size_t(at)] / 2 != order[size_t((at + 1) % ends)] / 2)
        ++at;
    std::vector<int32_t> next;
    next.reserve(size_t(m_n));
    for (int32_t q = 0; q < k; ++q) {
        const int32_t e = order[size_t((at + 2 * q) % ends)];
        const int32_t j = e / 2;
        for (int32_t i = 0; i < count[size_t(j)]; ++i) {
            // Entered by its first end (an even number) a chain runs forwards, by its last end
            // backwards.
            const int32_t step = e % 2 == 0 ? i : count[size_t(j)] - 1 - i;
            next.push_back(cycle[size_t((from[size_t(j)] + step) % m_n)]);
        }
    }
    // The flipper is rebuilt from the new order. If that fails the tour is no longer usable, so
    // the whole run has to fail.
    if (!m_tour.Build(next.data(), m_n)) {
        m_bFailed = true;
        return 0;
    }
    return gain;
}

void LkRun::say(const char *format, ...) const
{
    if (m_bNested)
        return;
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
}

// Returns 0 on success and 1 on failure. The output arrays are written only at the very end, so a
// failure leaves them untouched. An outer run draws its seed from std::rand and so repeats itself
// for the same srand state and the same input.
int LkRun::Run(int32_t n, int64_t m, const int32_t *pairs, const int32_t *lengths, int32_t *outCycle,
               double *outLength, const int32_t *initialCycle, const TLkLengthFallback *fallback,
               const TLkOptions *options)
{
    m_random.SeedRandom(m_bNested ? m_nSeed : std::rand());
    if (n < 1 || m < 0 || (m > 0 && (!pairs || !lengths)) || !outCycle || !outLength || !initialCycle) {
        std::fputs("Lin-Kernighan: bad arguments\n", stderr);
        return 1;
    }
    m_n = n;
    if (fallback)
        m_fallback = *fallback;
    if (!BuildSparseLengths(m, pairs, lengths))
        return 1;

    say("Lin-Kernighan: %d nodes, %lld pairs\n", n, static_cast<long long>(m));
    std::vector<int32_t> cycle;
    std::vector<uint8_t> seen;
    if (!allocate(cycle, size_t(n), "work cycle") || !allocate(seen, size_t(n), "work cycle")
        || !allocate(m_outer, size_t(n), "work cycle") || !allocate(m_inner, size_t(n), "work cycle"))
        return 1;
    // Rejects a cycle with a node missing or repeated, and fills the two numberings, which are
    // inverse to each other, on the way.
    for (int32_t i = 0; i < n; ++i) {
        const int32_t v = initialCycle[i];
        if (v < 0 || v >= n || seen[size_t(v)]) {
            std::fputs("Lin-Kernighan: the initial cycle is not a permutation\n", stderr);
            return 1;
        }
        seen[size_t(v)] = 1;
        cycle[size_t(i)] = v;
        m_outer[size_t(i)] = v;
        m_inner[size_t(v)] = i;
    }
    // The rows and lists need the numberings from the loop above, and the cache and the rows must
    // be ready before the first length is asked for.
    if (!ReindexSparseRows() || !m_cache.Build(n) || !BuildNeighbourLists(m, pairs, lengths))
        return 1;

    double startLength = cycleLength(cycle);
    say("Starting Cycle: %.0f\n", startLength);

    if (!m_queue.Build(n) || !m_marks.Build(n) || !allocate(m_stamps, size_t(n), "stamps"))
        return 1;
    // By the run's numbers the initial cycle is 0, 1, ..., n - 1.
    std::vector<int32_t> identity;
    if (!allocate(identity, size_t(n), "work cycle"))
        return 1;
    for (int32_t i = 0; i < n; ++i)
        identity[size_t(i)] = i;
    if (!m_tour.Build(identity.data(), n))
        return 1;

    std::vector<int32_t> order;
    if (!allocate(order, size_t(n), "random permutation"))
        return 1;
    // The queue starts with all nodes in random order of the caller's numbers, so the first pass
    // is not tied to the initial cycle.
    RandomPermutation(order);
    for (int32_t i = 0; i < n && !m_bFailed; ++i)
        enqueue(m_inner[size_t(order[size_t(i)])]);

    int64_t total = 0;
    // With three nodes or fewer there is just one tour, so nothing can be gained.
    if (n >= 4 && !m_bFailed)
        total = ImproveTour();
    if (m_bFailed)
        return 1;
    double lkLength = startLength - double(total);
    say("LK Cycle: %.0f\n", lkLength);
    // Chains come first because a kick moves only short, neighbouring stretches and can hardly
    // mend the order of whole chains.
    if (options && options->nKickWork > 0 && n >= 8) {
        lkLength -= double(ReorderChains());
        if (!m_bFailed)
            lkLength -= double(
                ChainKicks(options->nKickWork, options->nKickPatience, options->nKeepA, options->nKeepB));
        if (m_bFailed)
            return 1;
        say("Kicked Cycle: %.0f\n", lkLength);
    }

    // The result starts at the caller's node 0, wherever that lies in the initial cycle.
    int32_t x = m_inner[0];
    for (int32_t i = 0; i < n; ++i) {
        cycle[size_t(i)] = m_outer[size_t(x)];
        x = m_tour.Next(x);
    }
    // Checks the length kept by subtracting gains against a full sum. If they differ, the full sum
    // is what the caller gets.
    const double recomputed = cycleLength(cycle);
    if (recomputed != lkLength) {
        say("WARNING: LK incremental counter was off by %.0f\n", recomputed - lkLength);
        lkLength = recomputed;
    }
    say("Best cycle length: %.0f\n", lkLength);
    say("Lin-Kernighan Running Time: %.2f\n", 0.0);
    std::fflush(stdout);
    std::copy(cycle.begin(), cycle.end(), outCycle);
    *outLength = lkLength;
    return 0;
}

} // namespace

// Catches the allocation failures that the run does not turn into a return value itself, such as
// those of the plain vectors in ReorderChains, so they end in a result of 1 too.
int LinKernighanTour(int32_t n, int64_t m, const int32_t *pairs, const int32_t *lengths, int32_t *outCycle,
                     double *outLength, const int32_t *initialCycle, const TLkLengthFallback *fallback,
                     const TLkOptions *options)
{
    int result = 1;
    try {
        LkRun run;
        result = run.Run(n, m, pairs, lengths, outCycle, outLength, initialCycle, fallback, options);
    } catch (const std::bad_alloc &) {
        reportOutOfMemory(0, "tour");
        result = 1;
    }
    std::fflush(stdout);
    return result;
}

// Applies to the calling thread only and stays set until replaced; a null hook switches it off.
void SetLkAllocationHook(LkAllocationHook hook)
{
    t_allocationHook = hook;
}

} // namespace NS_ORV_OFS2
