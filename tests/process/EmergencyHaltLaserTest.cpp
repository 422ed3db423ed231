// The emergency stop's halt on the watcher's thread racing the laser dialog's
// "保存" on the GUI thread, which re-initialises the laser (the UV12 on its
// simulated line): the halt reaching the driver just before the rebuild
// deletes it, and the halt coming while the new driver is being built. No
// driver is called after it was deleted (the sanitizer build checks it), and
// the laser's diode is off after every round.

#include "tests/motion/CardFixture.h"

#include "lasers/CLaserHolder.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/CLaserParaManager.h"
#include "machineparams/LaserSettingParameter.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIScanner.h"
#include "motion/KProcessControl.h"
#include "tools/lasersim/LaserSimRunner.h"
#include "tools/lasersim/LaserSimUvKeyword.h"
#include "VarnokTest.h"

#include <QElapsedTimer>
#include <thread>

namespace {

constexpr int kPort = 3;

} // namespace

class EmergencyHaltLaser : public CardFixture
{
protected:
    void SetUp() override
    {
        CardFixture::SetUp();
        ASSERT_TRUE(open());
        CMotionControlManager::instance()->setCard(&card);
        savedScanner = *HIScanner::instance();
        *HIScanner::instance() = nullptr; // the power and frequency go nowhere
        ASSERT_TRUE(lasers.addLaser(kPort, LaserSimResponder::create(QStringLiteral("uv"))));
        CLaserParaManager *m = CLaserParaManager::instance();
        m->setLaserType(2);
        m->setLaserPort(kPort);
        LaserSettingParameter::instance()->syncFromParaManager();
        CHardwareConfig::instance()->setUseDoubleLaser(false);
        ASSERT_TRUE(CLaserHolder::instance()->initLasers());
    }
    void TearDown() override
    {
        CLaserHolder::instance()->releaseLasers();
        *HIScanner::instance() = savedScanner;
        CMotionControlManager::instance()->setCard(nullptr);
        CardFixture::TearDown();
    }

    QByteArray diode()
    {
        QByteArray value;
        lasers->withResponder(kPort, [&](LaserSimResponder &r) { value = static_cast<LaserSimUvKeyword &>(r).value("DIO"); });
        return value;
    }
    void diodeOn()
    {
        lasers->withResponder(kPort, [](LaserSimResponder &r) { static_cast<LaserSimUvKeyword &>(r).setValue("DIO", "1"); });
    }
    // How often the laser took a request.
    int taken(const QByteArray &request) const { return lasers->received(kPort).count(request); }
    // Waits until the laser took the request once more than before.
    bool waitTaken(const QByteArray &request, int before) const
    {
        QElapsedTimer clock;
        clock.start();
        while (taken(request) <= before && clock.elapsed() < kHangBoundMs)
            std::this_thread::yield();
        return taken(request) > before;
    }
    static void halt() { KProcessControl::current()->haltLasing(true); }
    static void save() { LaserSettingParameter::instance()->laserInit(); }

    LaserSimRunner lasers;
    HIScanner *savedScanner = nullptr;
};

TEST_F(EmergencyHaltLaser, RacingTheRebuildItNeverCallsAFreedDriverAndTheDiodeEndsOff)
{
    VarnokTest::ScriptedDialogs dialogs;
    constexpr int rounds = 20;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        diodeOn();
        const bool haltFirst = round % 2 == 0;
        std::thread watcher;
        if (haltFirst) {
            // The halt is in the driver's exchange when the rebuild begins.
            const int before = taken("DIO=0\r\n");
            watcher = std::thread(halt);
            ASSERT_TRUE(waitTaken("DIO=0\r\n", before));
            save();
        } else {
            // The halt comes while the new driver is being set up.
            const int before = taken("EXT=1\r\n");
            watcher = std::thread([&] {
                if (waitTaken("EXT=1\r\n", before))
                    halt();
            });
            save();
        }
        watcher.join();
        ASSERT_NE(CLaserHolder::instance()->laser1, nullptr);
        EXPECT_EQ(diode(), QByteArray("0")) << (haltFirst ? "halt first" : "rebuild first");
    }
}
