/*
 * Builds hole patterns as parallel x and y arrays in a Points and loads such a set into a drill
 * store. The random generators seed their own std::mt19937 from the argument, so equal arguments
 * repeat a set within one build. The order of the draws is part of the result: an added or moved
 * draw changes the points after it. The path from sharedDir feeds protelBoard, whose board panelOf
 * can multiply.
 */
#include "DrillSets.h"

#include "tests/flyscan/ProtelDrillTape.h"

#include <cmath>
#include <cstdlib>
#include <random>

namespace benchref {

Points randomSet(int n, double side, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> d(0, side);
    Points p;
    for (int i = 0; i < n; ++i) {
        p.x.push_back(d(rng));
        p.y.push_back(d(rng));
    }
    return p;
}

Points clusteredSet(int n, int perCluster, double side, double sigma, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> at(0, side);
    std::normal_distribution<double> spread(0, sigma);
    // At least one centre, since n below perCluster divides to 0 and the index range below would
    // become 0 to -1.
    const int clusters = std::max(1, n / perCluster);
    std::vector<double> cx, cy;
    for (int c = 0; c < clusters; ++c) {
        cx.push_back(at(rng));
        cy.push_back(at(rng));
    }
    std::uniform_int_distribution<int> which(0, clusters - 1);
    Points p;
    for (int i = 0; i < n; ++i) {
        // Each drill draws its cluster, so cluster sizes vary, and the unclipped spread may leave
        // the square.
        const int c = which(rng);
        p.x.push_back(cx[size_t(c)] + spread(rng));
        p.y.push_back(cy[size_t(c)] + spread(rng));
    }
    return p;
}

Points gridSet(int k)
{
    Points p;
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j) {
            p.x.push_back(i);
            p.y.push_back(j);
        }
    // An even grid has a closed tour of k * k unit steps: k = 4 gives 16, stored as 1600000. An
    // odd grid has none, by parity, so optimum keeps its default.
    if (k % 2 == 0)
        p.optimum = double(k) * k * 100000;
    return p;
}

Points protelBoard(const std::string &shared)
{
    Points p;
    DrillFixtures::readProtelDrillTape(shared + DrillFixtures::protelDrillFile(), p.x, p.y);
    return p;
}

// Copies are appended whole: with 2 x 3 copies of 427 holes, copy (1, 2) starts at index 5 * 427 =
// 2135.
Points panelOf(const Points &board, int nx, int ny, double pitch)
{
    Points p;
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j)
            for (int k = 0; k < board.n(); ++k) {
                p.x.push_back(board.x[size_t(k)] + i * pitch);
                p.y.push_back(board.y[size_t(k)] + j * pitch);
            }
    return p;
}

Points generatedBoard(int n, double side, uint32_t seed)
{
    std::mt19937 rng(seed);
    // Needs side of at least 20, or the range is reversed.
    std::uniform_real_distribution<double> at(10, side - 10);
    std::uniform_int_distribution<int> kind(0, 9);
    Points p;
    const auto add = [&](double x, double y) {
        // Drops holes outside the board or beyond n, so a footprint may be cut short but the set
        // ends at exactly n.
        if (p.n() < n && x >= 0 && y >= 0 && x <= side && y <= side) {
            p.x.push_back(x);
            p.y.push_back(y);
        }
    };
    while (p.n() < n) {
        const double x0 = at(rng), y0 = at(rng);
        const bool turned = rng() % 2;
        // Turning swaps the offsets: (2.54, 7.62) lands at (x0 + 7.62, y0 + 2.54).
        const auto place = [&](double dx, double dy) { turned ? add(x0 + dy, y0 + dx) : add(x0 + dx, y0 + dy); };
        const int k = kind(rng);
        if (k <= 2) { // via
            add(x0, y0);
        } else if (k <= 4) { // two-pin part
            place(0, 0);
            place(10.16, 0);
        } else if (k <= 6) { // dual row
            const int pins = 4 + int(rng() % 17);
            const double rows = rng() % 3 == 0 ? 15.24 : 7.62;
            for (int i = 0; i < pins; ++i) {
                place(i * 2.54, 0);
                place(i * 2.54, rows);
            }
        } else if (k <= 8) { // header
            const int pins = 10 + int(rng() % 31);
            for (int i = 0; i < pins; ++i)
                place(i * 2.54, 0);
        } else { // pin grid
            const int m = 8 + int(rng() % 8);
            for (int i = 0; i < m; ++i)
                for (int j = 0; j < m; ++j)
                    place(i * 1.27, j * 1.27);
        }
    }
    return p;
}

Points coincidentSet(int n, int positions, double side, uint32_t seed)
{
    const Points where = randomSet(positions, side, seed);
    std::mt19937 rng(seed + 1);
    std::uniform_int_distribution<int> pick(0, positions - 1);
    Points p;
    for (int i = 0; i < n; ++i) {
        // The first drills take each position once, so none is left out when n >= positions.
        const int k = i < positions ? i : pick(rng);
        p.x.push_back(where.x[size_t(k)]);
        p.y.push_back(where.y[size_t(k)]);
    }
    // Spread the copies through the set.
    for (int i = n - 1; i > 0; --i) {
        // One j serves both swaps, keeping each x with its y.
        const int j = int(rng() % uint32_t(i + 1));
        std::swap(p.x[size_t(i)], p.x[size_t(j)]);
        std::swap(p.y[size_t(i)], p.y[size_t(j)]);
    }
    return p;
}

void addPointDrills(NS_ORV_OFS2::CDrillStore &store, const Points &p, double block)
{
    NS_ORV_OFS2::TFlyScanPara para;
    para.fBlockSizeX = block;
    para.fBlockSizeY = block;
    store.SetInitPara(para);
    for (int32_t i = 0; i < p.n(); ++i) {
        NS_ORV_OFS2::shared_ptr<NS_ORV_OFS2::CDrill> d(new NS_ORV_OFS2::CDrill);
        const double pt[2] = {p.x[size_t(i)], p.y[size_t(i)]};
        d->AddVertex(pt, NS_ORV_OFS2::TArcInfo{});
        store.AddEntry(d);
    }
}

std::string sharedDir()
{
    // A variable set to an empty string still wins; only an unset one falls through.
    if (const char *dir = std::getenv("VARNOK_SHARED_DIR"))
        return dir;
    return VARNOK_BENCH_SHARED_DIR;
}

} // namespace benchref
