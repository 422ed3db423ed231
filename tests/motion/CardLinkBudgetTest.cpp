// A card that hangs, or answers every request later than the client waits,
// is reported lost ("板卡通讯中断") within 10 s of the fault with the default
// time-outs: the exchange after the first unanswered one gets one reconnect
// and resend inside the rest of that budget, not a second full receive bound.
// Five programs of each kind run at once, each with its own card simulator,
// settings, lock and serial folders.

#include "VarnokTest.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

TEST(CardLinkBudget, AHungOrSlowCardIsReportedWithinTenSeconds)
{
    constexpr int runsEach = 5;
    constexpr qint64 budgetMs = 10000;
    struct Run
    {
        QString kind;
        std::unique_ptr<QProcess> process;
    };
    std::vector<Run> runs;
    const QString root = VarnokTest::rootDir();
    for (const QString kind : {QStringLiteral("hung"), QStringLiteral("slow")}) {
        for (int i = 0; i < runsEach; ++i) {
            const QString own = root + QStringLiteral("/link-%1-%2").arg(kind).arg(i);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            for (const char *folder : {"home", "config", "locks", "serial", "runtime"})
                ASSERT_TRUE(QDir().mkpath(own + QLatin1Char('/') + QLatin1String(folder)));
            env.insert(QStringLiteral("HOME"), own + QStringLiteral("/home"));
            env.insert(QStringLiteral("XDG_CONFIG_HOME"), own + QStringLiteral("/config"));
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), own + QStringLiteral("/runtime"));
            env.insert(QStringLiteral("VARNOK_LOCK_DIR"), own + QStringLiteral("/locks"));
            env.insert(QStringLiteral("VARNOK_SERIAL_DIR"), own + QStringLiteral("/serial"));
            env.insert(QStringLiteral("VARNOK_PELCARD_LIBRARY"), QStringLiteral(PELCARD_LIBRARY_PATH));
            // The program's defaults, whatever the test environment sets.
            env.remove(QStringLiteral("VARNOK_MCC_RECV_TIMEOUT_MS"));
            env.remove(QStringLiteral("VARNOK_MCC_LOCK_WAIT_MS"));
            env.remove(QStringLiteral("VARNOK_TIME_SCALE"));
            Run run{kind, std::make_unique<QProcess>()};
            run.process->setProcessEnvironment(env);
            run.process->setWorkingDirectory(own);
            run.process->start(QStringLiteral(CARD_LINK_LOSS_PROBE_PATH), {kind});
            runs.push_back(std::move(run));
        }
    }
    for (Run &run : runs) {
        SCOPED_TRACE(run.kind.toStdString());
        ASSERT_TRUE(run.process->waitForFinished(60000));
        const QByteArray out = run.process->readAllStandardOutput();
        EXPECT_EQ(run.process->exitCode(), 0) << run.process->readAllStandardError().right(2000).constData();
        const int at = out.indexOf("reported ");
        ASSERT_GE(at, 0) << out.constData();
        const qint64 reported = out.mid(at + 9).trimmed().toLongLong();
        EXPECT_GE(reported, 0) << "never reported";
        EXPECT_LT(reported, budgetMs) << "reported " << reported << " ms after the fault";
    }
}
