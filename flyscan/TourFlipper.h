#pragma once

// A closed tour as a two-level doubly-linked list: nodes grouped in segments
// of about half the square root of n, each segment with a reversal bit, and
// one reversal bit for the whole tour. Reversing a path costs about the
// square root of n.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace NS_ORV_OFS2 {

class TourFlipper
{
public:
    // Builds the list from a cycle (a permutation of 0..n-1). False, with
    // "seg count is wrong" on standard error, when the segments do not come
    // out as planned.
    bool Build(const int32_t *cycle, int32_t n);

    int32_t Next(int32_t x) const
    {
        const TNode &node = m_nodes[size_t(x)];
        const TSeg &seg = m_segs[size_t(node.seg)];
        const int32_t d = seg.rev ^ m_nReversed;
        if (x != (d ? seg.first : seg.last))
            return node.nbr[d];
        return fwdFirst(seg.nbr[m_nReversed]);
    }
    int32_t Prev(int32_t x) const
    {
        const TNode &node = m_nodes[size_t(x)];
        const TSeg &seg = m_segs[size_t(node.seg)];
        const int32_t d = seg.rev ^ m_nReversed;
        if (x != (d ? seg.last : seg.first))
            return node.nbr[1 - d];
        return fwdLast(seg.nbr[1 - m_nReversed]);
    }
    // True when b lies on the path that runs forward from a to c.
    bool Sequence(int32_t a, int32_t b, int32_t c) const;
    // Reverses the path that runs forward from x to y.
    void Flip(int32_t x, int32_t y);

    // Flips from BeginJournal on are recorded (a flip straight back removes
    // the one it undoes). EndJournal keeps them and forgets the record;
    // UndoJournal takes them back, last first, and ends the recording.
    void BeginJournal();
    void EndJournal();
    void UndoJournal();

    // Flips and the nodes and segments they rewrote, so far: a measure of
    // their work.
    int64_t Work() const { return m_nWork; }

    int32_t GroupSize() const { return m_nGroup; }
    int32_t SegmentCount() const { return int32_t(m_segs.size()); }
    int32_t Cutoff() const { return m_nCutoff; }

private:
    struct TNode
    {
        int32_t seg;
        int32_t nbr[2]; // [0] along the stored order, [1] against it
        int32_t seq;
    };
    struct TSeg
    {
        int32_t nbr[2];
        int32_t first; // lowest sequence number in stored order
        int32_t last;
        int32_t size;
        int32_t rev;
        int32_t seq;
    };

    int32_t dirOf(int32_t seg) const { return m_segs[seg].rev ^ m_nReversed; }
    int32_t fwdFirst(int32_t seg) const { return dirOf(seg) ? m_segs[seg].last : m_segs[seg].first; }
    int32_t fwdLast(int32_t seg) const { return dirOf(seg) ? m_segs[seg].first : m_segs[seg].last; }
    int32_t nextSeg(int32_t seg) const { return m_segs[seg].nbr[m_nReversed]; }
    int32_t prevSeg(int32_t seg) const { return m_segs[seg].nbr[1 - m_nReversed]; }
    int64_t position(int32_t x) const;
    // True when the forward path from x to y lies inside one segment.
    bool insideSegment(int32_t x, int32_t y) const;
    void flipInSegment(int32_t x, int32_t y);
    void reverseStored(int32_t u, int32_t v);
    // Moves the first (last) count nodes of a segment, in forward order, to
    // the near end of the segment before (after) it.
    void moveToPrev(int32_t seg, int32_t count);
    void moveToNext(int32_t seg, int32_t count);
    void renumber(int32_t seg);
    int32_t forwardCount(int32_t x, int32_t y) const;
    void reverseSegmentRun(int32_t a, int32_t b);

    std::vector<TNode> m_nodes;
    std::vector<TSeg> m_segs;
    std::vector<int32_t> m_scratch;
    std::vector<std::pair<int32_t, int32_t>> m_journal;
    bool m_bJournal = false;
    int64_t m_nWork = 0;
    int32_t m_nGroup = 1;
    int32_t m_nCutoff = 0;
    int32_t m_nReversed = 0;
};

} // namespace NS_ORV_OFS2
