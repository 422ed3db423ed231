#pragma once

// The focus searches on the simulated machine: the card in process with its
// camera scene (tests/vision/SceneFixture.h), the vision view on scene camera
// 0, a recording scanner in the scanner holder, a fresh parameter store,
// boxes scripted, and waits skipped.

#include "SceneFixture.h"
#include "SceneView.h"

#include "machineparams/CGlobalParameter.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/VarnokFile.h"
#include "motion/HIScanner.h"
#include "process/KCutter.h"
#include "tests/machineparams/ParamTestSupport.h"
#include "tests/process/CallRecordingScanner.h"
#include "vision/KVisionView.h"

#include <QFile>
#include <QThread>

#include <memory>

class FocusScene : public SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        VarnokFile::instance()->closeDatabase();
        QFile::remove(QStringLiteral("VarnokCut.db"));
        ParamTest::createStore();
        qputenv("VARNOK_MVS_LIBRARY", CAMSIM_MVS_LIBRARY_PATH);
        CamSimEngine::instance()->setTimeScale(0);
        prepareSceneView(view);
        HIScanner::instance(); // the holder's own driver first, then ours in its place
        *HIScanner::instance() = &scanner;
        CHardwareConfig *hardware = CHardwareConfig::instance();
        hardware->setAxisCtrlMode(0);
        hardware->setUseDoubleHeadCut(false);
        hardware->setUseDoubleLaser(false);
        CGlobalParameter::instance()->setNoUseAxisZ(true);
        KCutter::instance()->switchCutHead(1);
        KCutter::instance()->switchPlatform(1);
        sim->clearLog();
    }
    void TearDown() override
    {
        *HIScanner::instance() = nullptr;
        view->stopLive();
        qunsetenv("VARNOK_MVS_LIBRARY");
        SceneFixture::TearDown();
    }
    // Waits (bounded) for a worker to end.
    static bool finished(QThread &thread) { return waitFor([&] { return thread.isFinished(); }, 60000); }
    // The requests that begin with prefix, in order.
    QList<QByteArray> sent(const QByteArray &prefix) const
    {
        QList<QByteArray> out;
        for (const QByteArray &r : requests())
            if (r.startsWith(prefix))
                out << r;
        return out;
    }
    QStringList boxTexts() const
    {
        QStringList out;
        for (const KInteraction::MessageRequest &m : dialogs.messages())
            out << m.text;
        return out;
    }

    KVisionView *view = KVisionView::instance();
    CallRecordingScanner scanner;
    VarnokTest::ScriptedDialogs dialogs;
};
