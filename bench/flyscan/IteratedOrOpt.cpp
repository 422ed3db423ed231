/*
 * Shortens a closed tour held as an array by local search, then by random kicks that are repaired
 * and either kept or taken back. Moves, kicks and undo all come down to reversing runs of
 * positions, which keeps the tour and its position index in step and lets a journal of reversals
 * stand in for a copy of the tour. Each move or kick queues the points at the edges it broke, and
 * the descent works until the queue is empty, so a kick costs work near the change instead of over
 * the whole tour.
 */
#include "IteratedOrOpt.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <utility>

namespace benchref {

namespace {

constexpr int kNeighbours = 10;
constexpr int kPerQuadrant = 2;
constexpr int32_t kMaxPiece = 30;
// The kept pair's weight: no move that drops it can gain.
constexpr int64_t kKept = -(int64_t(1) << 40);

class Search
{
public:
    // Holds p by reference, so the points must outlive the search. With no kept pair both ends are
    // -1, which equals no point.
    Search(const Points &p, std::vector<int32_t> tour, int32_t fa, int32_t fb)
        : m_p(p), m_n(p.n()), m_fa(std::min(fa, fb)), m_fb(std::max(fa, fb)), m_tour(std::move(tour)),
          m_pos(size_t(m_n)), m_queued(size_t(m_n), 0)
    {
        for (int32_t i = 0; i < m_n; ++i)
            m_pos[size_t(m_tour[size_t(i)])] = i;
        const auto near = nearestAndQuadrants(p, kNeighbours, kPerQuadrant);
        // The lists lie end to end in m_nb; point v owns the entries from m_nbStart[v] up to
        // m_nbStart[v + 1].
        m_nbStart.assign(size_t(m_n) + 1, 0);
        for (int32_t i = 0; i < m_n; ++i) {
            std::vector<int32_t> list = near[size_t(i)];
            // The kept partner is the nearest of all.
            const int32_t partner = i == m_fa ? m_fb : i == m_fb ? m_fa : -1;
            if (partner >= 0) {
                list.erase(std::remove(list.begin(), list.end(), partner), list.end());
                // The scans in improve() stop at the first candidate that is too long, so the
                // partner, with the lowest weight there is, has to come first.
                list.insert(list.begin(), partner);
            }
            m_nb.insert(m_nb.end(), list.begin(), list.end());
            m_nbStart[size_t(i) + 1] = int32_t(m_nb.size());
        }
    }

    int64_t w(int32_t a, int32_t b) const
    {
        if ((a == m_fa && b == m_fb) || (a == m_fb && b == m_fa))
            return kKept;
        return m_p.w(a, b);
    }
    int32_t succ(int32_t v) const
    {
        const int32_t i = m_pos[size_t(v)] + 1;
        return m_tour[size_t(i == m_n ? 0 : i)];
    }
    int32_t pred(int32_t v) const
    {
        const int32_t i = m_pos[size_t(v)];
        return m_tour[size_t(i == 0 ? m_n - 1 : i - 1)];
    }
    int32_t step(int32_t v, int dir) const { return dir == 0 ? succ(v) : pred(v); }

    int64_t length() const
    {
        int64_t s = 0;
        for (int32_t i = 0; i < m_n; ++i)
            s += w(m_tour[size_t(i)], m_tour[size_t((i + 1) % m_n)]);
        return s;
    }

    void push(int32_t v)
    {
        if (!m_queued[size_t(v)]) {
            m_queued[size_t(v)] = 1;
            m_queue.push_back(v);
        }
    }

    // Local search until no queued point has an improving move; returns the
    // gain.
    int64_t descend()
    {
        int64_t gain = 0;
        while (m_head < m_queue.size()) {
            const int32_t a = m_queue[m_head++];
            // Cleared before improve(), which queues a again after a move; with the flag still set
            // that push would be lost and a's next move missed.
            m_queued[size_t(a)] = 0;
            gain += improve(a);
        }
        m_queue.clear();
        m_head = 0;
        return gain;
    }

    // Swaps two neighbouring stretches after a random point; returns how much
    // longer the tour got.
    int64_t kick(std::mt19937 &rng)
    {
        // Keeps the six points read below within one lap: 100 points give pieces up to 24, and 5
        // points give 1.
        const int32_t piece = std::max<int32_t>(1, std::min<int32_t>(kMaxPiece, (m_n - 2) / 4));
        std::uniform_int_distribution<int32_t> at(0, m_n - 1);
        std::uniform_int_distribution<int32_t> len(1, piece);
        const int32_t i = at(rng);
        const int32_t l1 = len(rng);
        const int32_t l2 = len(rng);
        const auto node = [&](int32_t k) { return m_tour[size_t((i + k) % m_n)]; };
        const int32_t a = node(0), b1 = node(1), b2 = node(l1), c1 = node(l1 + 1), c2 = node(l1 + l2);
        const int32_t e = node(l1 + l2 + 1);
        const int64_t before = w(a, b1) + w(b2, c1) + w(c2, e);
        // If the kick breaks the kept pair, the difference is about 2^40, and only a repair that
        // joins the pair again can make up for it.
        const int64_t after = w(a, c1) + w(c2, b1) + w(b2, e);
        // From a B C e, the three reversals give a C' B' e, then a C B' e, then a C B e. The
        // pieces span less than half the tour, so reverse() never switches to the other side and
        // the positions computed here stay valid.
        reverse((i + 1) % m_n, l1 + l2);
        reverse((i + 1) % m_n, l2);
        reverse((i + 1 + l2) % m_n, l1);
        for (int32_t v : {a, b1, b2, c1, c2, e})
            push(v);
        return after - before;
    }

    void startJournal()
    {
        m_journal.clear();
        m_recording = true;
    }
    void keep() { m_recording = false; }
    // A reversal is its own inverse, so running the journal backwards restores the tour. Nothing
    // needs queueing: the restored tour is one on which the queue had already run empty.
    void undo()
    {
        m_recording = false;
        for (auto it = m_journal.rbegin(); it != m_journal.rend(); ++it)
            reverseRaw(it->first, it->second);
    }

    std::vector<int32_t> tour() const { return m_tour; }

private:
    const int32_t *neighbours(int32_t v, int32_t &count) const
    {
        count = m_nbStart[size_t(v) + 1] - m_nbStart[size_t(v)];
        return m_nb.data() + m_nbStart[size_t(v)];
    }

    // count positions from i on, reversed in place.
    void reverseRaw(int32_t i, int32_t count)
    {
        // The run may wrap: with 10 points, i = 8 and count = 4 give j = 1, and the swaps are 8
        // with 1, then 9 with 0.
        int32_t j = (i + count - 1) % m_n;
        for (int32_t k = 0; k < count / 2; ++k) {
            std::swap(m_tour[size_t(i)], m_tour[size_t(j)]);
            m_pos[size_t(m_tour[size_t(i)])] = i;
            m_pos[size_t(m_tour[size_t(j)])] = j;
            i = i + 1 == m_n ? 0 : i + 1;
            j = j == 0 ? m_n - 1 : j - 1;
        }
    }
    // The path of count positions from i on, or the rest of the cycle when
    // that is shorter: the same cycle either way.
    void reverse(int32_t i, int32_t count)
    {
        // Bounds the work to half the tour, but the points outside the path may change direction
        // instead of those inside. Callers must ask succ() again after each call.
        if (2 * count > m_n) {
            i = (i + count) % m_n;
            count = m_n - count;
        }
        if (count < 2)
            return;
        if (m_recording)
            m_journal.emplace_back(i, count);
        reverseRaw(i, count);
    }
    // Edges (a, b), (c, d), b after a and d after c the same way round,
    // become (a, c), (b, d).
    void move2(int32_t a, int32_t b, int32_t c, int32_t d)
    {
        if (succ(a) == b) {
            const int32_t from = m_pos[size_t(b)];
            // With 10 points, b at 7 and c at 2, the path has 6 positions, so reverse() turns the
            // other 4, from position 3 on.
            reverse(from, (m_pos[size_t(c)] - from + m_n) % m_n + 1);
        } else {
            const int32_t from = m_pos[size_t(a)];
            reverse(from, (m_pos[size_t(d)] - from + m_n) % m_n + 1);
        }
    }
    // The stretch u..v between p (next to u) and q (next to v) moves between
    // the neighbours c and d, e next to c.
    void insertSegment(int32_t p, int32_t u, int32_t v, int32_t q, int32_t c, int32_t d, int32_t e)
    {
        // move2 needs both edges named the same way round. If c to d runs against p to u, the
        // segment is read from its other end.
        const bool agree = (succ(p) == u) == (succ(c) == d);
        const int32_t P = agree ? p : q, U = agree ? u : v, V = agree ? v : u, Q = agree ? q : p;
        move2(P, U, c, d); // (P, c), (U, d)
        move2(P, c, Q, V); // (P, Q), (c, V), (U, d)
        // The segment now lies with V next to c; one more reversal turns it round when e is the
        // other end.
        if (e != V)
            move2(c, V, U, d);
    }

    int64_t improve(int32_t a)
    {
        int32_t count = 0;
        const int32_t *nb = neighbours(a, count);
        for (int dir = 0; dir < 2; ++dir) {
            const int32_t an = step(a, dir);
            const int64_t d1 = w(a, an);
            for (int32_t k = 0; k < count; ++k) {
                const int32_t c = nb[k];
                // The new edge a-c must be shorter than the one removed. A kept edge a-an makes g1
                // negative at once, so it is never given up here.
                const int64_t g1 = d1 - w(a, c);
                if (g1 <= 0)
                    break;
                const int32_t cn = step(c, dir);
                // Both edges would be the same one, which leaves nothing to exchange.
                if (c == an || cn == a)
                    continue;
                // Removing edges of 10 and 12 and adding 7 and 9 gives g1 = 3 and delta = 3 + 12 -
                // 9 = 6.
                const int64_t delta = g1 + w(c, cn) - w(an, cn);
                if (delta > 0) {
                    move2(a, an, c, cn);
                    for (int32_t v : {a, an, c, cn})
                        push(v);
                    return delta;
                }
            }
        }
        // Tours of 5 to 7 points get 2-opt moves only.
        if (m_n < 8)
            return 0;
        for (int dir = 0; dir < 2; ++dir) {
            int32_t seg[3] = {a, a, a};
            for (int32_t len = 1; len <= 3; ++len) {
                // The segment starts at a and grows in direction dir, so a is always one of its
                // ends.
                if (len > 1)
                    seg[len - 1] = step(seg[len - 2], dir);
                const int32_t u = a, v = seg[len - 1];
                const int32_t p = step(u, 1 - dir), q = step(v, dir);
                const auto inSeg = [&](int32_t x) { return x == seg[0] || (len > 1 && x == seg[1]) || (len > 2 && x == seg[2]); };
                const int64_t removeGain = w(p, u) + w(v, q) - w(p, q);
                if (removeGain <= 0)
                    continue;
                for (int32_t end : {u, v}) {
                    // A single point has the same neighbours from both ends.
                    if (end == v && len == 1)
                        break;
                    const int32_t other = end == u ? v : u;
                    int32_t ec = 0;
                    const int32_t *enb = neighbours(end, ec);
                    for (int32_t k = 0; k < ec; ++k) {
                        const int32_t c = enb[k];
                        if (w(end, c) >= removeGain)
                            break;
                        if (inSeg(c))
                            continue;
                        for (int32_t d : {succ(c), pred(c)}) {
                            // An edge that touches the segment vanishes when the segment is taken
                            // out, so it cannot receive it.
                            if (inSeg(d))
                                continue;
                            // With p-u 5, v-q 6 and p-q 4, removal gains 7; new edges of 3 and 4
                            // in place of one of 2 add 5, so the move gains 2.
                            const int64_t add = w(c, end) + w(other, d) - w(c, d);
                            if (add < removeGain) {
                                insertSegment(p, u, v, q, c, d, end);
                                for (int32_t x : {p, q, c, d, u, v})
                                    push(x);
                                return removeGain - add;
                            }
                        }
                    }
                }
            }
        }
        return 0;
    }

    const Points &m_p;
    int32_t m_n;
    int32_t m_fa, m_fb;
    std::vector<int32_t> m_tour, m_pos;
    std::vector<int32_t> m_nbStart, m_nb;
    std::vector<char> m_queued;
    std::vector<int32_t> m_queue;
    size_t m_head = 0;
    std::vector<std::pair<int32_t, int32_t>> m_journal;
    bool m_recording = false;
};

} // namespace

std::vector<int32_t> iteratedOrOpt(const Points &p, std::vector<int32_t> tour, IteratedOrOptRun &run)
{
    const auto started = std::chrono::steady_clock::now();
    const auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    };
    run.kicksDone = run.kicksKept = 0;
    if (p.n() < 5) {
        run.secondsTaken = elapsed();
        return tour;
    }
    Search s(p, std::move(tour), run.keptA, run.keptB);
    // Every point is queued once for the first descent, which runs to its end whatever the time
    // limit.
    for (int32_t v : s.tour())
        s.push(v);
    s.descend();
    std::mt19937 rng(run.seed);
    for (; run.kicksDone < run.kicks; ++run.kicksDone) {
        // The clock is read every 256 kicks, so a run can pass its limit by up to that many.
        if (run.seconds > 0 && (run.kicksDone & 255) == 0 && elapsed() > run.seconds)
            break;
        s.startJournal();
        const int64_t worse = s.kick(rng);
        const int64_t gain = s.descend();
        // Equal length counts as success, which lets the tour drift between equally long forms.
        if (gain >= worse) {
            s.keep();
            ++run.kicksKept;
        } else {
            s.undo();
        }
    }
    run.secondsTaken = elapsed();
    return s.tour();
}

} // namespace benchref
