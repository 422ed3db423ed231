// libVarnokInterpolation.so as its users see it: what it exports, and a solve
// through the exported members only.

#include "interpolation/library/KInterpolation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <string>

TEST(SharedLibrary, ExportsExactlyTheFiveMembers)
{
    // The -D option reads the dynamic symbols, those a program can link against, and -C demangles
    // them. The quotes keep a file name with spaces in one piece.
    const std::string command = std::string("nm -DC --defined-only '") + VARNOKINTERPOLATION_FILE + "'";
    FILE *pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    // A set ignores order and merges constructor variants that have different symbols but the same
    // demangled name.
    std::set<std::string> names;
    char line[4096];
    while (fgets(line, sizeof line, pipe)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        // "<address> <type> <name>"
        const size_t first = text.find(' ');
        // A failed first search is passed on as npos, so malformed lines are skipped. Everything
        // after the second space is kept, since demangled names contain spaces themselves.
        const size_t second = first == std::string::npos ? first : text.find(' ', first + 1);
        if (second != std::string::npos)
            names.insert(text.substr(second + 1));
    }
    ASSERT_EQ(pclose(pipe), 0) << "nm failed";

    const std::string polylines = "std::vector<std::vector<std::array<double, 2ul>, std::allocator<std::array<double, "
                                  "2ul> > >, std::allocator<std::vector<std::array<double, 2ul>, "
                                  "std::allocator<std::array<double, 2ul> > > > >";
    const std::set<std::string> expected{
        "KInterpolation::KInterpolation(double, double, double, double, double)",
        "KInterpolation::operator=(KInterpolation const&)",
        "KInterpolation::operator=(KInterpolation&&)",
        "KInterpolation::solve(" + polylines + " const&)",
        "KInterpolation::solve(" + polylines + " const&, bool const&)",
    };
    // Equality fails for a missing export as well as for an extra one.
    EXPECT_EQ(names, expected);
}

TEST(SharedLibrary, SolvesThroughTheExportedMembers)
{
    KInterpolation k(150, 4000, 0.05, 0.001, 8);
    // Built with other settings, so the results below depend on the assignment carrying the
    // settings over.
    KInterpolation copy(1, 1, 1, 1, 1);
    copy = k;
    const KInterpolation::polylines input{{{0, 0}, {20, 0}, {20, 20}}, {{20, 20}, {0, 20}}};
    const KInterpolation::polylines out = copy.solve(input);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].front(), (std::array<double, 2>{0, 0}));
    EXPECT_LT(std::hypot(out[1].back()[0], out[1].back()[1] - 20), 1e-9);
    EXPECT_TRUE(copy.solve(input, true).empty());
    KInterpolation moved(2, 2, 2, 2, 2);
    moved = std::move(copy);
    // Exact equality shows that the settings survive a copy followed by a move.
    EXPECT_EQ(moved.solve(input), out);
}
