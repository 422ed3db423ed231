#pragma once

// The galvo settings against the simulated card: the card opened through the
// card client, a scanner driver that counts the records it is handed, the
// laser power at 40 % of 10 V; the requests and galvo lines as the card saw
// them.

#include "common/KWait.h"
#include "common/ProgramFolder.h"
#include "machineparams/CGalvoParaManager.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/GalvoSettingParameter.h"
#include "machineparams/LaserSettingParameter.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIMCCBase.h"
#include "motion/HIScanner.h"
#include "motion/MCC_ORV_SCANSDG.h"
#include "motion/MccBinding.h"
#include "motion/TScannerPara.h"
#include "tools/cardsim/CardSimEngine.h"
#include "tools/cardsim/CardSimRunner.h"

#include "tests/machineparams/ParamTestSupport.h"
#include "tests/support/VarnokTest.h"

#include <QDir>

#include <gtest/gtest.h>
#include <memory>

// The scanner driver in use, counting the records it is handed.
class CountingScanner : public MCC_ORV_SCANSDG
{
public:
    bool SetScanPara(const TScannerPara &para) override
    {
        ++records;
        if (auto *orv = dynamic_cast<const TOrvScanPara *>(&para))
            record = *orv;
        return MCC_ORV_SCANSDG::SetScanPara(para);
    }
    int records = 0;
    TOrvScanPara record;
};

class GalvoCard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KWait::setTimeScale(0.0);
        qputenv("VARNOK_PELCARD_LIBRARY", PELCARD_LIBRARY_PATH);
        ParamTest::createStore();
        ASSERT_TRUE(QDir().mkpath(programFolder() + QStringLiteral("/Log/WarningLog")));
        sim = std::make_unique<CardSimRunner>();
        const quint16 port = sim->listen(0);
        ASSERT_NE(port, 0);
        TMCCPara::setCardLinkSettings(QStringLiteral("127.0.0.1"), port);
        ASSERT_TRUE(card()->SetPara(CMotionControlManager::cardRecord()) && card()->Config() && card()->Open());
        (*sim)->setIVariable(30, 1);
        (*sim)->setGalvoDrainRate(1e9);
        (*sim)->setTimeScale(0.05); // the lines' dwells as fast as the tests' waits

        HIScanner::instance(); // the holder's own driver first, then ours in its place
        scanner = std::make_unique<CountingScanner>();
        TOrvScanPara p;
        p.pMcc = card();
        p.bPackLines = true;
        p.nCaliFactor = 1000;
        ASSERT_TRUE(scanner->SetScanPara(p));
        ASSERT_TRUE(scanner->Init());
        scanner->records = 0;
        *HIScanner::instance() = scanner.get();

        CHardwareConfig::instance()->setMaxAnalogVolt(10);
        LaserSettingParameter::instance()->setPowerPercent(40);
        (*sim)->clearLog();
        (*sim)->clearGalvoLines();
    }
    void TearDown() override
    {
        *HIScanner::instance() = nullptr;
        scanner.reset();
        card()->Close();
        sim.reset();
        unbindMccLibrary();
        qunsetenv("VARNOK_MCC_RECV_TIMEOUT_MS");
        KWait::setTimeScale(1.0);
    }
    static HIMCCBase *card() { return CMotionControlManager::instance()->card(); }
    static GalvoSettingParameter *galvo() { return GalvoSettingParameter::instance(); }
    static CGalvoParaManager *manager() { return CGalvoParaManager::instance(); }
    QList<QByteArray> requests() const { return (*sim)->requests(); }
    // The requests that begin with prefix, in order.
    QList<QByteArray> sent(const QByteArray &prefix) const
    {
        QList<QByteArray> out;
        for (const QByteArray &r : requests())
            if (r.startsWith(prefix))
                out << r;
        return out;
    }
    // The eight soft-limit commands of the galvo motors for ±counts.
    static QList<QByteArray> limits(int counts)
    {
        QList<QByteArray> out;
        for (int motor = 9; motor <= 12; ++motor)
            out << "I" + QByteArray::number(motor) + "13=" + QByteArray::number(-counts)
                << "I" + QByteArray::number(motor) + "14=" + QByteArray::number(counts);
        return out;
    }
    QList<QByteArray> limitCommands() const
    {
        QList<QByteArray> out;
        for (const QByteArray &r : requests())
            if (r.startsWith("I9") || r.startsWith("I10") || r.startsWith("I11") || r.startsWith("I12"))
                if (r.contains("13=") || r.contains("14="))
                    out << r;
        return out;
    }
    // Jumps ("J") and marks ("M") of the galvo lines with their targets, told
    // apart by the speed in force.
    QStringList moves(int jumpSpeed) const
    {
        QStringList out;
        bool jump = true;
        for (const QByteArray &line : (*sim)->galvoLines()) {
            if (line.startsWith("G06D"))
                jump = line == "G06D" + QByteArray::number(jumpSpeed);
            else if (line.startsWith("G01"))
                out << QString::fromLatin1((jump ? "J " : "M ") + line.mid(3));
        }
        return out;
    }
    static QByteArray sgcp(int head, const char *switches)
    {
        return "SGCP " + QByteArray::number(head)
            + " BSX50.000 BSY50.000 LF50.000 KNX1.000 KPX1.000 KNY1.000 KPY1.000 DNX0.000 DPX0.000 DNY0.000 "
              "DPY0.000 TNX0.000 TPX0.000 TNY0.000 TPY0.000 "
            + switches;
    }

    std::unique_ptr<CardSimRunner> sim;
    std::unique_ptr<CountingScanner> scanner;
    VarnokTest::ScriptedDialogs dialogs;
    VarnokTest::MessageCapture log;
};
