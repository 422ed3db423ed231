// The card log console with the user configuration it follows, as the
// program connects them: the mode read back from I5..I8 and stored in the user
// group, the mode sent on a change, and the dialog.

#include "tests/motion/CardLogFixture.h"

#include "layers/CUserParaConfig.h"
#include "machineparams/CUserParaManager.h"
#include "machineparams/VarnokFile.h"

#include "tests/machineparams/DialogTestSupport.h"

#include <QSignalSpy>
#include <functional>

namespace {

// The expected traffic for turning the logs off: four zeros, then a save. It applies to mode 2, to
// a read-back that fits no mode, and to a mode number outside the known ones.
const QList<QByteArray> switchOff{"I5=0", "I6=0", "I7=0", "I8=0", "save"};

} // namespace

// Adds the user configuration to the card fixture. The manager holds the edited value, config the
// value in force, and the table on disk the saved one; the tests compare the three.
class CardLog : public CardLogFixture
{
protected:
    // Brings config level with the manager once the store exists, so that a later sync signals
    // only what the test itself has changed.
    void storeCreated() override { config->syncFromParaManager(); }
    static QJsonValue storedMode()
    {
        // A missing table or key ends in an undefined QJsonValue, which equals no number, so a
        // mode that was never stored cannot pass for mode 0.
        return ParamTest::storedTable(VarnokFile::tableName(2)).value(QStringLiteral("userParaConfig")).toObject().value(
            QStringLiteral("useDebugLog"));
    }
    // A text of the user table as it is on disk.
    static QByteArray storedUserTable()
    {
        // The whole table is compared as text, so a write to another setting would show up as
        // well.
        return QJsonDocument(ParamTest::storedTable(VarnokFile::tableName(2))).toJson(QJsonDocument::Compact);
    }

    CUserParaConfig *config = CUserParaConfig::instance();
    CUserParaManager *manager = CUserParaManager::instance();
};

TEST_F(CardLog, ReadBackSettlesTheMode)
{
    // The four values are I5 to I8. Two combinations are known: 5000, 150000, 1, 1 is mode 0 and
    // 0, 0, 1, 0 is mode 1. Others become mode 2 and are zeroed on the card, and the info text
    // then shows the zeros. 1.5 is close to mode 1 but is not cut to a whole number first. The
    // last row repeats the first to show that mode 0 can follow mode 2.
    const struct
    {
        std::vector<double> values;
        const char *info;
        int mode;
        QList<QByteArray> sent;
    } cases[] = {
        {{5000, 150000, 1, 1}, "I5=5000\nI6=150000\nI7=1\nI8=1\n", 0, {}},
        {{0, 0, 1, 0}, "I5=0\nI6=0\nI7=1\nI8=0\n", 1, {}},
        {{0, 0, 0, 1}, "I5=0\nI6=0\nI7=0\nI8=0\n", 2, switchOff},
        {{1.5, 0, 1, 0}, "I5=0\nI6=0\nI7=0\nI8=0\n", 2, switchOff},
        {{5000, 150000, 1, 1}, "I5=5000\nI6=150000\nI7=1\nI8=1\n", 0, {}},
    };
    VarnokTest::ScriptedDialogs dialogs;
    for (const auto &c : cases) {
        setVariables(c.values);
        (*sim)->clearLog();
        // The flag is raised beforehand so that finding it clear afterwards shows that the
        // read-back lowered it.
        config->setIsSave(true);
        log.mccLogInit();
        // Only the first four requests are compared here, because a mixed set is followed by the
        // switch-off commands.
        EXPECT_EQ(requests().mid(0, 4), (QList<QByteArray>{"I5", "I6", "I7", "I8"})) << c.info;
        EXPECT_EQ(commands(), c.sent) << c.info;
        EXPECT_EQ(log.logInfo(), QLatin1String(c.info));
        EXPECT_EQ(manager->useDebugLog(), c.mode) << c.info;
        EXPECT_EQ(config->useDebugLog(), c.mode) << c.info;
        EXPECT_FALSE(config->isSave());
        EXPECT_EQ(storedMode(), QJsonValue(c.mode)) << c.info;
        if (!c.sent.isEmpty()) {
            for (int n = 5; n <= 8; ++n)
                EXPECT_EQ((*sim)->iVariable(n), 0.0) << "a mixed set is switched off on the card";
        }
    }
    EXPECT_TRUE(dialogs.messages().isEmpty()) << "the save is silent";
}

// A failed read-back must not be taken for zeros. That would look like a mixed set, store mode 2
// and write to the card.
TEST_F(CardLog, UnansweredQueriesChangeNothing)
{
    setVariables({0, 0, 1, 0});
    log.mccLogInit();
    ASSERT_EQ(manager->useDebugLog(), 1);
    const QString info = log.logInfo();
    const QByteArray stored = storedUserTable();
    // Both spies start after the successful read-back, so they cover the three failing ones and
    // nothing before.
    QSignalSpy modeSignals(manager, &CUserParaManager::useDebugLogChanged);
    QSignalSpy infoSignals(&log, &MccLog::logInfoChanged);
    VarnokTest::MessageCapture logged;
    setVariables({0, 0, 0, 1}); // would switch the card off if it were read

    // I7 and I6 fail after earlier queries were answered, so a partly read set has to be dropped
    // as a whole. The stopped card comes last because no simulator is left after it.
    const struct
    {
        const char *what;
        std::function<void()> arrange;
    } cases[] = {
        {"empty reply", [&] { (*sim)->addFault(CardSimFault::answer("I7", "", -1)); }},
        {"error reply", [&] { (*sim)->addFault(CardSimFault::answer("I6", "[ERR]", -1)); }},
        {"stopped card", [&] { sim.reset(); }},
    };
    for (const auto &c : cases) {
        if (sim) {
            (*sim)->clearFaults();
            (*sim)->clearLog();
        }
        c.arrange();
        log.mccLogInit();
        if (sim) {
            EXPECT_TRUE(commands().isEmpty()) << c.what;
        }
        EXPECT_EQ(log.logInfo(), info) << c.what;
        EXPECT_EQ(manager->useDebugLog(), 1) << c.what;
        EXPECT_EQ(storedUserTable(), stored) << c.what;
    }
    EXPECT_EQ(modeSignals.count(), 0);
    EXPECT_EQ(infoSignals.count(), 0);
    // This log text reports a successful save of the user configuration; its absence shows that no
    // save ran, not merely that the table came out the same.
    EXPECT_FALSE(logged.contains(QStringLiteral("用户配置参数保存成功")));
}

TEST_F(CardLog, ModeChangeReachesTheCardOnlyWhenAsked)
{
    MccLog::init(); // reads the card: all zero, so the stored mode becomes 2
    // The instance made by init is the one that follows config here, not the fixture's own log
    // object.
    MccLog *live = MccLog::instance();
    ASSERT_EQ(config->useDebugLog(), 2);
    const struct
    {
        int mode;
        QList<QByteArray> sent;
    } cases[] = {
        {0, {"I5=5000", "I6=150000", "I7=1", "I8=1", "save"}},
        {1, {"I5=0", "I6=0", "I7=1", "I8=0", "save"}},
        {2, switchOff},
    };
    for (const auto &c : cases) {
        // A load of the group (update clear) leaves the card alone.
        manager->setUseDebugLog(c.mode == 0 ? 1 : 0);
        (*sim)->clearLog();
        // The manager was just set to a mode other than the row's, 1 for row 0 and otherwise 0.
        // The row's own mode is thus a real change further down, while this first change must send
        // nothing.
        config->syncFromParaManager();
        EXPECT_TRUE(requests().isEmpty()) << c.mode;

        // The flag has to be set before the sync, since the sync is what sends. It works once:
        // sending clears it, and the next change needs it set again.
        live->setUpdate(true);
        manager->setUseDebugLog(c.mode);
        config->syncFromParaManager();
        EXPECT_EQ(requests(), c.sent) << c.mode;
        EXPECT_FALSE(live->update());
    }

    // The stored mode again: no change signal, nothing sent, update stays set.
    (*sim)->clearLog();
    // The flag is cleared by sending, not by syncing, so it survives a sync that finds no change.
    live->setUpdate(true);
    manager->setUseDebugLog(2);
    config->syncFromParaManager();
    EXPECT_TRUE(requests().isEmpty());
    EXPECT_TRUE(live->update());

    // A mode that no setting should hold switches the logs off.
    live->setUpdate(true);
    manager->setUseDebugLog(7);
    config->syncFromParaManager();
    EXPECT_EQ(requests(), switchOff);
}

TEST_F(CardLog, DialogClickChangesTheMode)
{
    MccLog::init();
    ASSERT_EQ(config->useDebugLog(), 2);
    MccLog *live = MccLog::instance();
    VarnokTest::ScriptedDialogs dialogs;
    // The three objects are handed to the dialog under the names its QML uses, so a click runs
    // through the same live, manager and config objects that are checked below.
    ParamTest::DialogView dialog(QStringLiteral("MccLogDialog.qml"),
                                 {{"mccLog", live}, {"userParaManager", manager}, {"userParaConfig", config}});
    ASSERT_TRUE(dialog.ready()) << dialog.errors().toStdString();
    EXPECT_EQ(dialog.root()->property("title").toString(), QStringLiteral("调试日志"));
    EXPECT_TRUE(dialog.item(QStringLiteral("radio_noLog"))->property("checked").toBool());

    QSignalSpy updates(live, &MccLog::updateChanged);
    (*sim)->clearLog();
    dialog.click(QStringLiteral("radio_reducedLog"));
    EXPECT_EQ(updates.count(), 2) << "set by the click, cleared once sent";
    EXPECT_FALSE(live->update());
    // The click writes the new set and saves it before reading I5 to I8 back, so the info text
    // shows what the card now holds.
    EXPECT_EQ(requests(), (QList<QByteArray>{"I5=0", "I6=0", "I7=1", "I8=0", "save", "I5", "I6", "I7", "I8"}));
    EXPECT_EQ(manager->useDebugLog(), 1);
    EXPECT_EQ(storedMode(), QJsonValue(1));
    EXPECT_TRUE(dialogs.messages().isEmpty()) << "the save is silent";
    EXPECT_EQ(live->logInfo(), QStringLiteral("I5=0\nI6=0\nI7=1\nI8=0\n"));
    EXPECT_EQ(dialog.item(QStringLiteral("label_logInfo"))->property("text").toString(), live->logInfo());
    EXPECT_TRUE(dialog.item(QStringLiteral("radio_reducedLog"))->property("checked").toBool());
    EXPECT_FALSE(dialog.item(QStringLiteral("radio_noLog"))->property("checked").toBool());

    // The stored mode once more: read back only, update stays set.
    (*sim)->clearLog();
    dialog.click(QStringLiteral("radio_reducedLog"));
    // Without a mode change there is no signal and nothing to send, but the dialog still reads the
    // card again.
    EXPECT_EQ(requests(), (QList<QByteArray>{"I5", "I6", "I7", "I8"}));
    EXPECT_TRUE(live->update());
    EXPECT_TRUE(dialog.item(QStringLiteral("radio_reducedLog"))->property("checked").toBool());

    // The buttons reach their slots.
    dialogs.answerNextMessage(QMessageBox::Yes);
    (*sim)->clearLog();
    dialog.click(QStringLiteral("button_mccReset"));
    // Reset is the whole traffic: neither a log setting nor a read-back goes with it.
    EXPECT_EQ(requests(), (QList<QByteArray>{"Reset"}));
}
