/*
 * Keeps a closed tour in which a path can be reversed without rewriting every node. Node links run
 * inside a segment and end in -1 at its borders; the segments form a ring of their own. The
 * direction of travel in a segment is its rev bit combined with m_nReversed, so flipping one bit
 * turns many nodes at once. Flip first reshapes segments until the path fits one of its cheap
 * cases, then hands over to flipInSegment or reverseSegmentRun. Build must succeed before anything
 * else is asked.
 */
#include "flyscan/TourFlipper.h"

#include <cmath>
#include <cstdio>
#include <utility>

namespace NS_ORV_OFS2 {

bool TourFlipper::Build(const int32_t *cycle, int32_t n)
{
    m_nodes.assign(size_t(n > 0 ? n : 0), TNode{0, {-1, -1}, 0});
    m_segs.clear();
    m_nReversed = 0;
    // For n 1000 the group size is 15 and the cutoff 4.
    m_nGroup = int32_t(std::sqrt(double(n)) * 0.5);
    if (m_nGroup < 1)
        m_nGroup = 1;
    m_nCutoff = int32_t(m_nGroup * 0.3);
    if (n <= 0)
        return false;
    const int32_t expected = (n + m_nGroup - 1) / m_nGroup;

    std::vector<int32_t> sizes;
    int32_t left = n;
    // Stops while one to two groups are left, so that no tiny segment remains. With n 1000, 65
    // groups of 15 leave 25, split into 12 and 13, which makes the 67 segments expected.
    while (left >= 2 * m_nGroup) {
        sizes.push_back(m_nGroup);
        left -= m_nGroup;
    }
    if (left > m_nGroup) {
        sizes.push_back(left / 2);
        sizes.push_back(left - left / 2);
    } else if (left > 0) {
        sizes.push_back(left);
    }
    if (int32_t(sizes.size()) != expected) {
        std::fputs("seg count is wrong\n", stderr);
        return false;
    }

    const int32_t count = int32_t(sizes.size());
    m_segs.resize(size_t(count));
    int32_t pos = 0;
    for (int32_t s = 0; s < count; ++s) {
        TSeg &seg = m_segs[size_t(s)];
        // The ring closes through the modulo: the last segment is followed by segment 0.
        seg.nbr[0] = (s + 1) % count;
        seg.nbr[1] = (s + count - 1) % count;
        seg.first = cycle[pos];
        seg.last = cycle[pos + sizes[size_t(s)] - 1];
        seg.size = sizes[size_t(s)];
        seg.rev = 0;
        seg.seq = s;
        for (int32_t i = 0; i < seg.size; ++i) {
            TNode &node = m_nodes[size_t(cycle[pos + i])];
            node.seg = s;
            node.seq = pos + i;
            node.nbr[0] = i + 1 < seg.size ? cycle[pos + i + 1] : -1;
            node.nbr[1] = i > 0 ? cycle[pos + i - 1] : -1;
        }
        pos += seg.size;
    }
    return true;
}

// Gives a sort key along the forward direction. The factor 2^33 is larger than the spread of node
// numbers, so the segment decides first and the node number only within it. Negating a key
// reverses its order: segments 0, 1, 2 become 0, -1, -2 and are met as 2, 1, 0.
int64_t TourFlipper::position(int32_t x) const
{
    const TNode &node = m_nodes[size_t(x)];
    const int64_t segKey = m_nReversed ? -int64_t(m_segs[size_t(node.seg)].seq) : int64_t(m_segs[size_t(node.seg)].seq);
    const int64_t nodeKey = dirOf(node.seg) ? -int64_t(node.seq) : int64_t(node.seq);
    return segKey * (int64_t(1) << 33) + nodeKey;
}

bool TourFlipper::Sequence(int32_t a, int32_t b, int32_t c) const
{
    const int64_t pa = position(a);
    const int64_t pb = position(b);
    const int64_t pc = position(c);
    // If a comes after c, the path wraps past the end of the numbering. With keys 8 for a and 3
    // for c, b at 1 lies on it and b at 5 does not.
    if (pa <= pc)
        return pa <= pb && pb <= pc;
    return pb >= pa || pb <= pc;
}

bool TourFlipper::insideSegment(int32_t x, int32_t y) const
{
    const TNode &nx = m_nodes[size_t(x)];
    const TNode &ny = m_nodes[size_t(y)];
    if (nx.seg != ny.seg)
        return false;
    // When y comes before x in the same segment, the forward path leaves it and runs round the
    // tour, so the answer is false.
    return dirOf(nx.seg) ? nx.seq >= ny.seq : nx.seq <= ny.seq;
}

// Number of nodes on the forward path from x to y inside one segment.
int32_t TourFlipper::forwardCount(int32_t x, int32_t y) const
{
    // Works in both directions because numbers within a segment are consecutive: 4 and 9 span six
    // nodes.
    const int32_t d = m_nodes[size_t(y)].seq - m_nodes[size_t(x)].seq;
    return (d < 0 ? -d : d) + 1;
}

void TourFlipper::Flip(int32_t x, int32_t y)
{
    if (x == y)
        return;
    if (m_bJournal) {
        // A flip straight back cancels the one before it.
        if (!m_journal.empty() && m_journal.back().first == y && m_journal.back().second == x)
            m_journal.pop_back();
        else
            m_journal.emplace_back(x, y);
    }
    ++m_nWork;
    // The path covers the whole tour, so turning the tour bit is the entire reversal.
    if (Next(y) == x) {
        m_nReversed ^= 1;
        return;
    }
    // Moving nodes shifts segment borders but not the tour order, so every case is tested again
    // after a move.
    for (;;) {
        if (insideSegment(x, y)) {
            flipInSegment(x, y);
            return;
        }
        // a to b is the rest of the tour. Reversing that and then turning the whole tour gives the
        // same cycle as reversing x to y.
        const int32_t a = Next(y);
        const int32_t b = Prev(x);
        if (insideSegment(a, b)) {
            flipInSegment(a, b);
            m_nReversed ^= 1;
            return;
        }
        const int32_t sx = m_nodes[size_t(x)].seg;
        // Brings x to the front of a segment by moving the smaller side out. With three nodes
        // before x and seven from x on, the three go to the previous segment. Taking the smaller
        // side also means that a segment is never emptied, which the move functions rely on.
        if (x != fwdFirst(sx)) {
            const int32_t before = forwardCount(fwdFirst(sx), x) - 1;
            const int32_t rest = m_segs[size_t(sx)].size - before;
            if (before <= rest)
                moveToPrev(sx, before);
            else
                moveToNext(sx, rest);
            continue;
        }
        const int32_t sy = m_nodes[size_t(y)].seg;
        // The same for y, which must end its segment.
        if (y != fwdLast(sy)) {
            const int32_t upTo = forwardCount(fwdFirst(sy), y);
            const int32_t after = m_segs[size_t(sy)].size - upTo;
            if (after < upTo)
                moveToNext(sy, after);
            else
                moveToPrev(sy, upTo);
            continue;
        }
        // The path now consists of whole segments.
        reverseSegmentRun(sx, sy);
        return;
    }
}

// A short path is rewritten node by node. For a longer one the nodes around it are pushed into the
// neighbouring segments, so that x to y fills the segment and one bit reverses it.
void TourFlipper::flipInSegment(int32_t x, int32_t y)
{
    const int32_t s = m_nodes[size_t(x)].seg;
    if (forwardCount(x, y) <= m_nCutoff + 1) {
        // reverseStored walks along the stored order, which in a reversed segment runs from y to
        // x.
        if (m_nodes[size_t(x)].seq <= m_nodes[size_t(y)].seq)
            reverseStored(x, y);
        else
            reverseStored(y, x);
        return;
    }
    const int32_t before = forwardCount(fwdFirst(s), x) - 1;
    const int32_t after = forwardCount(y, fwdLast(s)) - 1;
    if (before > 0)
        moveToPrev(s, before);
    if (after > 0)
        moveToNext(s, after);
    m_segs[size_t(s)].rev ^= 1;
}

void TourFlipper::reverseStored(int32_t u, int32_t v)
{
    const int32_t s = m_nodes[size_t(u)].seg;
    TSeg &seg = m_segs[size_t(s)];
    m_scratch.clear();
    // The run is collected first, because the rewriting below overwrites the links it follows.
    for (int32_t z = u;; z = m_nodes[size_t(z)].nbr[0]) {
        m_scratch.push_back(z);
        if (z == v)
            break;
    }
    const int32_t before = m_nodes[size_t(u)].nbr[1];
    const int32_t after = m_nodes[size_t(v)].nbr[0];
    const int32_t firstSeq = m_nodes[size_t(u)].seq;
    const size_t k = m_scratch.size();
    m_nWork += int64_t(k);
    // The run keeps its range of numbers: nodes A, B, C with 5, 6, 7 become C, B, A with 5, 6, 7.
    // Numbers outside the run stay valid.
    for (size_t i = 0; i < k; ++i) {
        TNode &node = m_nodes[size_t(m_scratch[k - 1 - i])];
        node.seq = firstSeq + int32_t(i);
        node.nbr[0] = i + 1 < k ? m_scratch[k - 2 - i] : after;
        node.nbr[1] = i > 0 ? m_scratch[k - i] : before;
    }
    // A negative neighbour means the run reached the segment's border, so the segment's end
    // changes instead of a link.
    if (before >= 0)
        m_nodes[size_t(before)].nbr[0] = v;
    else
        seg.first = v;
    if (after >= 0)
        m_nodes[size_t(after)].nbr[1] = u;
    else
        seg.last = u;
}

// Starts again from 0 in stored order; this is enough because node numbers are compared only
// within a segment.
void TourFlipper::renumber(int32_t s)
{
    m_nWork += m_segs[size_t(s)].size;
    int32_t seq = 0;
    for (int32_t z = m_segs[size_t(s)].first; z >= 0; z = m_nodes[size_t(z)].nbr[0])
        m_nodes[size_t(z)].seq = seq++;
}

void TourFlipper::moveToPrev(int32_t s, int32_t count)
{
    const int32_t p = prevSeg(s);
    const int32_t ds = dirOf(s);
    const int32_t dp = dirOf(p);
    TSeg &from = m_segs[size_t(s)];
    TSeg &to = m_segs[size_t(p)];
    int32_t z = fwdFirst(s);
    m_nWork += count;
    bool wide = false;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t w = z;
        // The next node is read before the links of w are overwritten.
        z = m_nodes[size_t(w)].nbr[ds];
        TNode &node = m_nodes[size_t(w)];
        node.seg = p;
        // The near end of p is its stored last node if p runs forward, otherwise its stored first.
        // Numbers grow outwards from there, by +1 or -1, so they stay consecutive without touching
        // the other nodes.
        if (dp == 0) {
            node.seq = m_nodes[size_t(to.last)].seq + 1;
            node.nbr[1] = to.last;
            node.nbr[0] = -1;
            m_nodes[size_t(to.last)].nbr[0] = w;
            to.last = w;
        } else {
            node.seq = m_nodes[size_t(to.first)].seq - 1;
            node.nbr[0] = to.first;
            node.nbr[1] = -1;
            m_nodes[size_t(to.first)].nbr[1] = w;
            to.first = w;
        }
        // Repeated moves let the numbers drift. Renumbering past a thousand million keeps them
        // within 32 bits and within the spacing used by position.
        wide = wide || node.seq > 1000000000 || node.seq < -1000000000;
    }
    // z is the first node that stays; its link to the nodes moved away is cut.
    if (ds == 0) {
        from.first = z;
        m_nodes[size_t(z)].nbr[1] = -1;
    } else {
        from.last = z;
        m_nodes[size_t(z)].nbr[0] = -1;
    }
    from.size -= count;
    to.size += count;
    if (wide)
        renumber(p);
}

// Mirror of moveToPrev: nodes are taken from the back of s inwards and put before the front of the
// next segment, which keeps their forward order.
void TourFlipper::moveToNext(int32_t s, int32_t count)
{
    const int32_t q = nextSeg(s);
    const int32_t ds = dirOf(s);
    const int32_t dq = dirOf(q);
    TSeg &from = m_segs[size_t(s)];
    TSeg &to = m_segs[size_t(q)];
    int32_t z = fwdLast(s);
    m_nWork += count;
    bool wide = false;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t w = z;
        z = m_nodes[size_t(w)].nbr[1 - ds];
        TNode &node = m_nodes[size_t(w)];
        node.seg = q;
        if (dq == 0) {
            node.seq = m_nodes[size_t(to.first)].seq - 1;
            node.nbr[0] = to.first;
            node.nbr[1] = -1;
            m_nodes[size_t(to.first)].nbr[1] = w;
            to.first = w;
        } else {
            node.seq = m_nodes[size_t(to.last)].seq + 1;
            node.nbr[1] = to.last;
            node.nbr[0] = -1;
            m_nodes[size_t(to.last)].nbr[0] = w;
            to.last = w;
        }
        wide = wide || node.seq > 1000000000 || node.seq < -1000000000;
    }
    if (ds == 0) {
        from.last = z;
        m_nodes[size_t(z)].nbr[0] = -1;
    } else {
        from.first = z;
        m_nodes[size_t(z)].nbr[1] = -1;
    }
    from.size -= count;
    to.size += count;
    if (wide)
        renumber(q);
}

void TourFlipper::reverseSegmentRun(int32_t a, int32_t b)
{
    const int32_t count = int32_t(m_segs.size());
    const auto rank = [&](int32_t s) {
        return m_nReversed ? count - 1 - m_segs[size_t(s)].seq : m_segs[size_t(s)].seq;
    };
    // Counts the segments from a to b across the wrap. With ten segments, a at rank 8 and b at 1
    // give 4: ranks 8, 9, 0 and 1.
    const int32_t k = ((rank(b) - rank(a)) % count + count) % count + 1;
    // Fewer than half of the segments are reversed in place; otherwise the
    // complementary run is, and the whole tour turns round.
    const bool complement = 2 * k >= count;
    m_nWork += complement ? count - k : k;
    if (complement) {
        const int32_t na = nextSeg(b);
        const int32_t nb = prevSeg(a);
        a = na;
        b = nb;
    }
    if (m_nReversed)
        std::swap(a, b);
    // a..b now runs along the stored segment order: the sequence numbers are
    // mirrored from both ends inwards, then every segment turns round.
    const int32_t before = m_segs[size_t(a)].nbr[1];
    const int32_t after = m_segs[size_t(b)].nbr[0];
    // An odd run ends when both meet in the middle, caught by the loop condition; an even run ends
    // when p steps onto q, caught by the break.
    for (int32_t p = a, q = b; p != q;) {
        std::swap(m_segs[size_t(p)].seq, m_segs[size_t(q)].seq);
        p = m_segs[size_t(p)].nbr[0];
        if (p == q)
            break;
        q = m_segs[size_t(q)].nbr[1];
    }
    for (int32_t s = a;;) {
        TSeg &seg = m_segs[size_t(s)];
        // The successor is saved because the swap turns nbr[0] into the way back.
        const int32_t following = seg.nbr[0];
        std::swap(seg.nbr[0], seg.nbr[1]);
        seg.rev ^= 1;
        if (s == b)
            break;
        s = following;
    }
    // The swaps left the run's outer links pointing to the wrong sides: b now follows before, and
    // a leads to after.
    m_segs[size_t(a)].nbr[0] = after;
    m_segs[size_t(b)].nbr[1] = before;
    m_segs[size_t(before)].nbr[0] = b;
    m_segs[size_t(after)].nbr[1] = a;
    if (complement)
        m_nReversed ^= 1;
}

void TourFlipper::BeginJournal()
{
    m_journal.clear();
    m_bJournal = true;
}

void TourFlipper::EndJournal()
{
    m_bJournal = false;
    m_journal.clear();
}

// Recording stops first, so that the reversing flips do not change the journal while it is being
// walked. The tour order comes back, but the division into segments may differ.
void TourFlipper::UndoJournal()
{
    m_bJournal = false;
    for (auto it = m_journal.rbegin(); it != m_journal.rend(); ++it)
        Flip(it->second, it->first);
    m_journal.clear();
}

} // namespace NS_ORV_OFS2
