/*
 * Turns positions into third differences per time step, clips those over the limit, and sums them
 * back up into positions. What is clipped off a sample goes back in four windows placed
 * symmetrically around it, so the total change stays zero. Since one correction can push a
 * neighbour over the limit, passes repeat until one finds nothing to clip, up to 100 of them.
 */
#include "flyscan/LimitJerk.h"

#include <atomic>
#include <cmath>
#include <mutex>

namespace NS_ORV_OFS2 {

namespace {

// Shared by all threads and set from the window sizes of the first usable call; later calls use
// that value even with another time step.
std::atomic<double> g_gain{1.0};
std::once_flag g_gainOnce;

// Windows beyond this (a step under 0.1 us) are refused: the gain's
// bisection runs over them and would take unbounded time.
constexpr double kMaxOuter = 100000.0;

// Height of the positive pulse of w samples that, after a negative unit pulse
// of o samples, brings the doubly summed position to half the summed velocity.
double bisectGain(int o, int w)
{
    double a0 = 0, v0 = 0, s0 = 0;
    for (int i = 0; i < o; ++i) {
        a0 -= 1;
        v0 += a0;
        s0 += v0;
    }
    // The residual r grows with the pulse height, so a negative r moves the lower bound up.
    double lo = 0, hi = 2, k = 1;
    // Bisection over [0, 2] exhausts a double's precision well within this.
    for (int iter = 0; iter < 200; ++iter) {
        double a = a0, v = v0, s = s0;
        for (int i = 0; i < w; ++i) {
            a += k;
            v += a;
            s += v;
        }
        const double r = s - v / 2;
        if (std::fabs(r) < 1e-8)
            break;
        if (r < 0)
            lo = k;
        else
            hi = k;
        k = (lo + hi) / 2;
    }
    return k;
}

struct TTriple
{
    double x, y;
};

} // namespace

double JerkCompensationGain()
{
    return g_gain.load(std::memory_order_acquire);
}

void LimitJerk(std::vector<TPathPoint> &points, double dt, int *passes)
{
    if (passes)
        *passes = 0;
    const size_t n = points.size();
    if (n < 2 || !(dt > 0))
        return;
    // The outer window covers 0.01 s and the inner one 3.5 times as many samples: dt = 0.001 gives
    // 10 and 35.
    const double outer = std::floor(0.01 / dt);
    if (outer < 1 || outer > kMaxOuter)
        return;
    const int o = int(outer);
    const int w = int(std::floor(3.5 * o));
    std::call_once(g_gainOnce, [o, w] { g_gain.store(bisectGain(o, w), std::memory_order_release); });
    const double gain = JerkCompensationGain();
    // The divisor of spread must stay positive, or the shares would have the wrong sign.
    if (w * gain <= o)
        return;

    // The limit as a difference per sample: 8e-5 mm for dt = 0.001. Clipping to 0.9 of it leaves
    // room for shares added by neighbours.
    const double limit = 80000.0 * dt * dt * dt;
    const double target = 0.9 * limit;
    const double spread = 0.5 / (w * gain - o);

    // Working sequences, built once.
    std::vector<TTriple> v(n), a(n), j(n);
    // The first difference is copied, so a[0] and j[0] come out as zero. Index 0 of each sequence
    // is the starting value of the later summation and is not changed by any correction.
    v[0] = {points[1].x - points[0].x, points[1].y - points[0].y};
    for (size_t k = 1; k < n; ++k)
        v[k] = {points[k].x - points[k - 1].x, points[k].y - points[k - 1].y};
    a[0] = {v[1].x - v[0].x, v[1].y - v[0].y};
    for (size_t k = 1; k < n; ++k)
        a[k] = {v[k].x - v[k - 1].x, v[k].y - v[k - 1].y};
    j[0] = {a[1].x - a[0].x, a[1].y - a[0].y};
    for (size_t k = 1; k < n; ++k)
        j[k] = {a[k].x - a[k - 1].x, a[k].y - a[k - 1].y};

    const size_t reach = size_t(o) + size_t(w);
    for (int pass = 0; pass < 100; ++pass) {
        if (passes)
            *passes = pass + 1;
        bool clean = true;
        // Both windows must fit on either side of k. With windows of 10 and 35 the reach is 45, so
        // at least 92 points are needed.
        if (n > 2 * reach + 1) {
            for (size_t k = reach + 1; k + reach < n; ++k) {
                for (double TTriple::*c : {&TTriple::x, &TTriple::y}) {
                    const double jk = j[k].*c;
                    if (!(jk > limit || jk < -limit))
                        continue;
                    clean = false;
                    const double p = jk > 0 ? target : -target;
                    // The windows add 2e(w x gain - o) in total, which is exactly the jk - p taken
                    // off, so the sum of the differences is kept.
                    const double e = (jk - p) * spread;
                    for (size_t i = k - reach; i < k - size_t(w); ++i)
                        j[i].*c -= e;
                    for (size_t i = k + w + 1; i <= k + reach; ++i)
                        j[i].*c -= e;
                    j[k].*c = p;
                    const double ek = e * gain;
                    for (size_t i = k - w; i < k; ++i)
                        j[i].*c += ek;
                    for (size_t i = k + 1; i <= k + w; ++i)
                        j[i].*c += ek;
                }
            }
        }
        // The order matters: each velocity uses the acceleration just renewed, and each point the
        // velocity just renewed.
        for (size_t k = 1; k < n; ++k) {
            a[k] = {j[k].x + a[k - 1].x, j[k].y + a[k - 1].y};
            v[k] = {a[k].x + v[k - 1].x, a[k].y + v[k - 1].y};
            points[k] = {v[k].x + points[k - 1].x, v[k].y + points[k - 1].y};
        }
        if (clean)
            break;
    }
}

} // namespace NS_ORV_OFS2
