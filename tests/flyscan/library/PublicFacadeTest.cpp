// A caller of the facade from the public headers alone, linked only against
// libOrvFlyScan2D.so. This binary defines no message-box function, so the
// library's boxes reach standard error.

#include "flyscan/CDrill.h"
#include "flyscan/CDrillProgram.h"
#include "flyscan/CErrInfoStack.h"
#include "flyscan/CFlyThread.h"
#include "flyscan/COrvFlyScan2D.h"
#include "flyscan/EStopWay.h"
#include "flyscan/ICadDraw.h"
#include "flyscan/ICoordTrans.h"
#include "flyscan/IThreadCallback.h"
#include "flyscan/TFlyPara.h"

#include <gtest/gtest.h>

#include <string>

using namespace NS_ORV_OFS2;

namespace {

struct Mirror : ICoordTrans
{
    bool TransPoint(double x, double y, double *outX, double *outY) override
    {
        *outX = -x;
        *outY = y;
        return true;
    }
};

struct Body : IThreadCallback
{
    int Run(CFlyThread *thread) override { return thread != nullptr; }
};

} // namespace

TEST(FlyScanPublicFacade, CallerPlansWithAnInvalidModeAndSeesTheWarningOnStandardError)
{
    shared_ptr<CDrillProgram> program(new CDrillProgram);
    program->AddCommand(0, 3000);
    program->AddCommand(1, 0, 1);
    shared_ptr<CDrill> drill(new CDrill);
    const double a[2] = {1, 2};
    const double b[2] = {3, 2};
    drill->AddVertex(a, TArcInfo{});
    drill->AddVertex(b, TArcInfo{});
    drill->bUseProgram = 1;
    drill->pProgram = program;

    Body body;
    CFlyThread thread;
    // body, thread and mirror are declared outside the facade's scope, so the pointers handed to
    // it stay valid until it is destroyed.
    thread.callback = &body;
    TFlyPara para;
    para.FlyScanPara.nWorkMode = 42;
    para.pThread = &thread;
    Mirror mirror;
    CErrInfoStack errors;
    std::string stderrText;
    {
        // The inner scope ends the facade's life before the last checks: the drill's use count is
        // 2 while the facade holds it and must fall back to 1 afterwards.
        COrvFlyScan2D facade;
        facade.SetInitPara(para);
        facade.AddDrill(drill);
        EXPECT_EQ(facade.SetCsltCallback(&mirror), 1);
        facade.EnableUserCoordTrans(true);
        // The capture spans Prepare alone, because the text is later compared as a whole and other
        // output would break the match.
        testing::internal::CaptureStderr();
        EXPECT_EQ(facade.Prepare(errors), 0);
        stderrText = testing::internal::GetCapturedStderr();
        facade.Stop(STOP_FORCE);
        EXPECT_NE(facade.GetScanner(), nullptr);
        EXPECT_EQ(drill.use_count(), 2);
    }
    EXPECT_EQ(stderrText, "[FlyScan2D] 规划错误：无效的二维飞行加工模式\n");
    // Stop reached the caller's own thread object through para.pThread, and STOP_FORCE set both
    // flags. They can still be read here because the test owns the thread.
    EXPECT_EQ(thread.stopRequest.load(), 1);
    EXPECT_EQ(thread.stopNow.load(), 1);
    EXPECT_EQ(body.Run(&thread), 1);
    EXPECT_EQ(drill.use_count(), 1);
    std::string text;
    // The invalid mode is reported on standard error and leaves the error stack empty.
    errors.GetErrString(text);
    EXPECT_EQ(text, "");
}
