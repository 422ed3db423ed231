// The IO status dialog offscreen against the card simulator: input lamps from
// the status poll, output buttons that switch a port only when a function
// uses it, the port names and the motor lamps.

#include "layers/CStatusIO.h"

#include "common/KWait.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/Preferences.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIMCCBase.h"
#include "motion/MccBinding.h"
#include "tools/cardsim/CardSimRunner.h"

#include "tests/machineparams/DialogTestSupport.h"
#include "tests/machineparams/ParamTestSupport.h"

#include <QColor>
#include <QJsonArray>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The store is written first, then the simulator listens, the card connects to it and the dialog
// opens last; TearDown takes this down in reverse. A new step has to fit that order, because the
// dialog shows the stored port assignments and works through the open card.
class StatusIODialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KWait::setTimeScale(0.0);
        qputenv("VARNOK_PELCARD_LIBRARY", PELCARD_LIBRARY_PATH);
        ParamTest::createStore();
        // Output function 19 ("切割完成") on port 5, stored so the dialog's reload keeps it.
        QList<int> outputs = CHardwareConfig::instance()->gpioOutput();
        outputs[19] = 5;
        CHardwareConfig::instance()->setGpioOutput(outputs);
        QList<int> inputs = CHardwareConfig::instance()->gpioInput();
        // The list index is the function and the value its port: input function 0 sits on port 3,
        // which is why name_IN3 shows "开始".
        inputs[0] = 3;
        CHardwareConfig::instance()->setGpioInput(inputs);
        ASSERT_TRUE(Preferences::instance()->saveHardwareConfig());

        sim = std::make_unique<CardSimRunner>();
        // Port 0 lets the system pick a free port. The real number comes back for the card's link
        // settings, so a 0 here means that listening failed.
        const quint16 port = sim->listen(0);
        ASSERT_NE(port, 0);
        TMCCPara::setCardLinkSettings(QStringLiteral("127.0.0.1"), port);
        ASSERT_TRUE(card()->SetPara(CMotionControlManager::cardRecord()) && card()->Config() && card()->Open());

        dialog = std::make_unique<ParamTest::DialogView>(
            QStringLiteral("StatusIODialog.qml"),
            std::vector<std::pair<const char *, QObject *>>{{"statusIO", CStatusIO::instance()},
                                                             {"motionControlManager", manager()}});
        ASSERT_TRUE(dialog->ready()) << dialog->errors().toStdString();
        (*sim)->clearLog();
    }
    void TearDown() override
    {
        // TearDown also runs after a failed ASSERT in SetUp, when the dialog may still be null;
        // reset() accepts that. The card closes while the simulator is still there, and the
        // library is unbound after that.
        dialog.reset();
        card()->Close();
        sim.reset();
        unbindMccLibrary();
        KWait::setTimeScale(1.0);
    }
    static CMotionControlManager *manager() { return CMotionControlManager::instance(); }
    static HIMCCBase *card() { return manager()->card(); }
    QColor color(const QString &item) const { return dialog->item(item)->property("color").value<QColor>(); }

    std::unique_ptr<CardSimRunner> sim;
    std::unique_ptr<ParamTest::DialogView> dialog;
};

} // namespace

TEST_F(StatusIODialog, InputLampsFollowThePollAndNamesFollowTheMap)
{
    EXPECT_EQ(dialog->item("label_IN3")->property("text").toString(), QStringLiteral("IN3"));
    EXPECT_EQ(dialog->item("name_IN3")->property("text").toString(), QStringLiteral("开始"));
    EXPECT_EQ(dialog->item("name_OUT5")->property("text").toString(), QStringLiteral("切割完成"));
    EXPECT_EQ(dialog->item("name_OUT6")->property("text").toString(), QString());
    EXPECT_EQ(color("lamp_IN3"), QColor("green"));

    (*sim)->setGpIn(1, 0x0008);
    // 0x0008 is bit 3, so IN3 alone is on. Its neighbours are checked to catch a lamp shifted by
    // one bit.
    manager()->pollCycle();
    EXPECT_EQ(color("lamp_IN3"), QColor("red"));
    EXPECT_EQ(color("lamp_IN2"), QColor("green"));
    EXPECT_EQ(color("lamp_IN4"), QColor("green"));

    // Motor 2 on its negative limit and in alarm (bit 10).
    manager()->setMotorState({0, 0x402, 0, 0, 0, 0, 0, 0});
    // 0x402 is 0x400 plus 0x002, bits 10 and 1. Lamp 1 shows bit 1, but lamp 4 shows the alarm in
    // bit 10, so a lamp's number is not always its bit.
    EXPECT_EQ(color("lamp_motor2_1"), QColor("red"));
    EXPECT_EQ(color("lamp_motor2_4"), QColor("red"));
    EXPECT_EQ(color("lamp_motor2_0"), QColor("green"));
    EXPECT_EQ(color("lamp_motor1_1"), QColor("green"));
}

TEST_F(StatusIODialog, OutputButtonSwitchesOnlyAUsedPort)
{
    dialog->click("button_OUT5");
    // Port 5 is bit 5, or 32. The button reads the output word first and then writes it with that
    // bit flipped: 0 becomes 32 here, and 32 becomes 0 on the second press.
    EXPECT_EQ((*sim)->requests(), (QList<QByteArray>{"M39", "M39=32"}));
    EXPECT_EQ((*sim)->gpOut(1), 32);
    manager()->pollCycle();
    EXPECT_EQ(color("lamp_OUT5"), QColor("red"));

    (*sim)->clearLog();
    dialog->click("button_OUT6");
    EXPECT_TRUE((*sim)->requests().isEmpty());

    // Pressed again: the port goes off.
    dialog->click("button_OUT5");
    EXPECT_EQ((*sim)->requests(), (QList<QByteArray>{"M39", "M39=0"}));
    EXPECT_EQ((*sim)->gpOut(1), 0);
}
