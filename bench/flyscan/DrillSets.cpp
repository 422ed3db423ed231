#include "DrillSets.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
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
    const int clusters = std::max(1, n / perCluster);
    std::vector<double> cx, cy;
    for (int c = 0; c < clusters; ++c) {
        cx.push_back(at(rng));
        cy.push_back(at(rng));
    }
    std::uniform_int_distribution<int> which(0, clusters - 1);
    Points p;
    for (int i = 0; i < n; ++i) {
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
    if (k % 2 == 0)
        p.optimum = double(k) * k * 100000;
    return p;
}

Points protelBoard(const std::string &shared)
{
    std::ifstream file(shared + "/fixtures/gerber/protel-pnp/SE_SG_IF_V2.DRL", std::ios::binary);
    if (!file)
        return {};
    const std::string tape((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    static const std::map<unsigned char, char> code = {
        {0x20, '0'}, {0x01, '1'}, {0x02, '2'}, {0x13, '3'}, {0x04, '4'}, {0x15, '5'}, {0x16, '6'}, {0x07, '7'},
        {0x08, '8'}, {0x19, '9'}, {0x37, 'X'}, {0x38, 'Y'}, {0x23, 'T'}, {0x54, 'M'}, {0x76, 'F'}, {0x32, 'S'},
        {0x73, 'C'}, {0x6b, '.'}, {0x40, '-'}, {0x70, '+'}, {0x0b, '%'}, {0x80, '\n'}, {0x10, ' '}};
    std::string text;
    for (const char c : tape) {
        const auto it = code.find(static_cast<unsigned char>(c));
        text += it == code.end() ? '?' : it->second;
    }
    // Lines of X and Y only are holes; a coordinate left out keeps its value.
    const auto inches = [](const std::string &digits) {
        const bool negative = digits[0] == '-';
        const std::string d = (negative || digits[0] == '+') ? digits.substr(1) : digits;
        return (negative ? -1 : 1) * std::atof(d.c_str()) / std::pow(10.0, double(d.size()) - 2) * 25.4;
    };
    Points p;
    double x = 0, y = 0;
    size_t from = 0;
    while (from < text.size()) {
        size_t to = text.find('\n', from);
        if (to == std::string::npos)
            to = text.size();
        std::string line = text.substr(from, to - from);
        from = to + 1;
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        if (line.empty() || (line[0] != 'X' && line[0] != 'Y'))
            continue;
        const size_t yAt = line.find('Y');
        const std::string xs = line[0] == 'X' ? line.substr(1, yAt == std::string::npos ? std::string::npos : yAt - 1) : "";
        const std::string ys = yAt == std::string::npos ? "" : line.substr(yAt + 1);
        if (xs.find_first_not_of("+-0123456789") != std::string::npos
            || ys.find_first_not_of("+-0123456789") != std::string::npos)
            continue;
        if (!xs.empty())
            x = inches(xs);
        if (!ys.empty())
            y = inches(ys);
        p.x.push_back(x);
        p.y.push_back(y);
    }
    return p;
}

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
    std::uniform_real_distribution<double> at(10, side - 10);
    std::uniform_int_distribution<int> kind(0, 9);
    Points p;
    const auto add = [&](double x, double y) {
        if (p.n() < n && x >= 0 && y >= 0 && x <= side && y <= side) {
            p.x.push_back(x);
            p.y.push_back(y);
        }
    };
    while (p.n() < n) {
        const double x0 = at(rng), y0 = at(rng);
        const bool turned = rng() % 2;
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
        const int k = i < positions ? i : pick(rng);
        p.x.push_back(where.x[size_t(k)]);
        p.y.push_back(where.y[size_t(k)]);
    }
    // Spread the copies through the set.
    for (int i = n - 1; i > 0; --i) {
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
    if (const char *dir = std::getenv("VARNOK_SHARED_DIR"))
        return dir;
    return VARNOK_BENCH_SHARED_DIR;
}

} // namespace benchref
