// The caller builds drills and drill programs from the public headers alone:
// this binary links only libOrvFlyScan2D.so, which exports none of it.

#include "flyscan/CDrill.h"
#include "flyscan/CDrillProgram.h"

#include <gtest/gtest.h>

using namespace NS_ORV_OFS2;

TEST(FlyScanPublicDrill, CallerBuildsDrillsAndProgramsWithoutExports)
{
    shared_ptr<CDrillProgram> program(new CDrillProgram);
    program->AddCommand(0, 3000);
    program->AddCommand(1, 0, -1);
    program->AddCommand(1, 0, 1);

    shared_ptr<CDrill> drill(new CDrill);
    const double a[2] = {1, 2};
    const double b[2] = {3, 2};
    drill->AddVertex(a, TArcInfo{});
    drill->AddVertex(b, TArcInfo{2, 2, 2});
    drill->bUseProgram = 1;
    drill->pProgram = program;

    shared_ptr<CDrill> shared = drill;
    EXPECT_EQ(drill.use_count(), 2);
    EXPECT_EQ(program.use_count(), 2);
    ASSERT_EQ(shared->vertices.size(), 2u);
    EXPECT_EQ(shared->vertices[1]->arc.nKind, 2);
    EXPECT_EQ(shared->nDotValue, 100);
    EXPECT_EQ(shared->pProgram->fEndY, 1.0);
    EXPECT_EQ(shared->pProgram->fMinY, -1.0);
}
