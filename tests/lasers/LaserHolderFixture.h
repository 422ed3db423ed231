/*
 * Prepares the process-wide singletons the laser holder works with, and records what the holder
 * does while it builds lasers. SetUp opens the card and hands it, the scanner and an observer to
 * those singletons; a test then calls settings() and lets the holder build. Each observed step
 * lands in steps, with a few record values kept beside it. TearDown takes the pointers back before
 * the fixture's members are destroyed.
 */
#pragma once

// The laser holder against the simulated card and lasers: the card driver
// set as the motion-control manager's card, a recording scanner, every build
// step observed, and the laser settings as a test gives them.

#include "RecordingScanner.h"

#include "lasers/CLaserHolder.h"
#include "lasers/HILaserUV.h"
#include "lasers/TLaserUVPara.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/CLaserParaManager.h"
#include "machineparams/LaserSettingParameter.h"
#include "motion/CMotionControlManager.h"
#include "tests/motion/CardFixture.h"
#include "tools/lasersim/LaserSimRunner.h"

#include <QStringList>
#include <string>
#include <utility>
#include <vector>

constexpr int kPort = 3;
constexpr int kPort2 = 4;

// Keeps the requests that begin with prefix, in the order they were sent.
inline QStringList sentCommands(const QList<QByteArray> &requests, const char *prefix)
{
    QStringList out;
    for (const QByteArray &r : requests)
        if (r.startsWith(prefix))
            out << QString::fromLatin1(r);
    return out;
}

class LaserHolder : public CardFixture
{
protected:
    void SetUp() override
    {
        CardFixture::SetUp();
        ASSERT_TRUE(open());
        CMotionControlManager::instance()->setCard(&card);
        *HIScanner::instance() = &scanner;
        CHardwareConfig::instance()->setMaxAnalogVolt(10.0);
        // The observer captures this, so it must be removed before the fixture goes; TearDown does
        // that.
        CLaserHolder::setStepObserver([this](const CLaserHolder::Step &s) {
            steps.push_back({s.laser, s.name, s.record ? s.record->type : -1, s.port, s.settings, s.trigger});
            // dynamic_cast gives null for a null record, so these tests need no check of their
            // own. A step whose record matches none of them leaves the earlier values standing.
            if (auto *uv = dynamic_cast<const TOPTOWAVEUV12Para *>(s.record))
                range = {uv->minFrequency, uv->maxFrequency};
            if (auto *inngu = dynamic_cast<const INNGUPLUSE355Para *>(s.record))
                range = {inngu->minFrequency, inngu->maxFrequency};
            if (auto *pico = dynamic_cast<const TOPTOWAVEAOPICOPara *>(s.record))
                range = {pico->minFrequency, pico->maxFrequency};
            if (auto *fiber = dynamic_cast<const TFIBERMODELPara *>(s.record))
                recordCard = fiber->card;
            if (auto *jpt = dynamic_cast<const TJPTFIBERMODELPara *>(s.record))
                recordCard = jpt->card;
            if (auto *telnet = dynamic_cast<const BellinTelAmberNxPara *>(s.record))
                host = telnet->host;
        });
    }
    void TearDown() override
    {
        // The lasers go first, while the card and the scanner they may use are still set.
        CLaserHolder::instance()->releaseLasers();
        CLaserHolder::setStepObserver(nullptr);
        CMotionControlManager::instance()->setCard(nullptr);
        *HIScanner::instance() = nullptr;
        qunsetenv("VARNOK_MCC_RECV_TIMEOUT_MS");
        CardFixture::TearDown();
    }

    // The laser settings as the manager holds them, copied to the back-end.
    static void settings(int type, bool doubleLaser = false, int interfaceMode = 0)
    {
        // Every call writes all the values, defaults included, so nothing from an earlier call
        // remains in them. The sync must follow the setters, or the back-end would copy the old
        // values.
        CLaserParaManager *m = CLaserParaManager::instance();
        m->setLaserType(type);
        m->setLaserPort(kPort);
        m->setLaserPort2(kPort2);
        m->setInterfaceMode(interfaceMode);
        LaserSettingParameter::instance()->syncFromParaManager();
        CHardwareConfig::instance()->setUseDoubleLaser(doubleLaser);
    }

    static HILaserUV *uv(HILaser *laser) { return dynamic_cast<HILaserUV *>(laser); }
    // Gives an empty string for a null laser and for one that is not a HILaserUV.
    static QString model(HILaser *laser)
    {
        return uv(laser) ? QString::fromLatin1(uv(laser)->modelName()) : QString();
    }

    // Holds the record's type instead of a pointer to it, with -1 for a step that had no record.
    // The laser pointer is not owned here.
    struct Step
    {
        HILaser *laser;
        std::string name;
        int record;
        int port;
        QString settings;
        bool trigger;
    };
    std::vector<Step> steps;
    // Stays at -1, -1 until a step brings a record with frequency limits.
    std::pair<int, int> range{-1, -1};
    HIMCCBase *recordCard = nullptr;
    QString host;
    RecordingScanner scanner;
    LaserSimRunner lasers;
};
