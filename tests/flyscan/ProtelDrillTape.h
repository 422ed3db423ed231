#pragma once

// The hole centres of the Protel board's drill file in the shared fixtures:
// an Excellon file in a paper-tape character code, inches with two integer
// digits. Shared by the drill-ordering tests and benchmarks.

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace DrillFixtures {

inline const char *protelDrillFile()
{
    return "/fixtures/gerber/protel-pnp/SE_SG_IF_V2.DRL";
}

// Centres in mm, in file order; false when the file cannot be read.
inline bool readProtelDrillTape(const std::string &path, std::vector<double> &x, std::vector<double> &y)
{
    x.clear();
    y.clear();
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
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
    double cx = 0, cy = 0;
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
        const std::string xs =
            line[0] == 'X' ? line.substr(1, yAt == std::string::npos ? std::string::npos : yAt - 1) : "";
        const std::string ys = yAt == std::string::npos ? "" : line.substr(yAt + 1);
        if (xs.find_first_not_of("+-0123456789") != std::string::npos
            || ys.find_first_not_of("+-0123456789") != std::string::npos)
            continue;
        if (!xs.empty())
            cx = inches(xs);
        if (!ys.empty())
            cy = inches(ys);
        x.push_back(cx);
        y.push_back(cy);
    }
    return true;
}

} // namespace DrillFixtures
