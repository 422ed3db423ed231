// The coil, two-platform and flying-cut tables on the store: each save's
// success line follows its owner's flag, and a lost write is reported.

#include "automation/CapPara.h"
#include "automation/DualPlatAutoProcess.h"
#include "flycut/Fly2DCutPara.h"
#include "machineparams/VarnokFile.h"
#include "machineparams/Preferences.h"

#include "tests/machineparams/ParamTestSupport.h"
#include "VarnokTest.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

void dropTable(const QString &table)
{
    ParamTest::python(QStringLiteral("import sqlite3, sys\n"
                                     "c = sqlite3.connect(sys.argv[1])\n"
                                     "c.execute('drop table %1')\n"
                                     "c.commit()\n")
                          .arg(table));
}

} // namespace

// Each save writes its table; its line is logged only with its owner's flag,
// which is then cleared; a lost write is logged, keeps the flag, and the
// saving back-end says so instead of "保存成功".
TEST(ProductionGroups, SaveLogLines)
{
    ParamTest::createStore();
    Preferences *preferences = Preferences::instance();
    const struct {
        int table;
        const char *tableName;
        const char *section;
        const char *line;
        std::function<bool()> save;
        std::function<void(bool)> setFlag;
        std::function<bool()> flag;
    } rows[] = {
        {3, "VarnokloadCapParaData", "CapParameter", "卷料参数保存成功", [=] { return preferences->saveCapParameters(); },
         [](bool v) { CapPara::instance()->setIsSave(v); }, [] { return CapPara::instance()->isSave(); }},
        {4, "VarnokDualPlatformParaData", "DualPlatformParameter", "双平台参数保存成功",
         [=] { return preferences->saveDualPlatformParameters(); },
         [](bool v) { DualPlatAutoProcess::instance()->setIsSave(v); },
         [] { return DualPlatAutoProcess::instance()->isSave(); }},
        {6, "VarnokFlyCutParaData", "fly2DCutParameter", "飞行参数保存成功", [=] { return preferences->saveFlyParameters(); },
         [](bool v) { Fly2DCutPara::instance()->setIsSave(v); }, [] { return Fly2DCutPara::instance()->isSave(); }},
    };
    for (const auto &row : rows) {
        VarnokTest::MessageCapture log;
        row.setFlag(false);
        EXPECT_TRUE(row.save()) << row.line;
        EXPECT_EQ(log.count(QString::fromUtf8(row.line)), 0);
        EXPECT_TRUE(ParamTest::storedTable(QLatin1String(row.tableName)).contains(QLatin1String(row.section)));

        row.setFlag(true);
        EXPECT_TRUE(row.save());
        EXPECT_EQ(log.count(QString::fromUtf8(row.line)), 1);
        EXPECT_FALSE(row.flag());

        dropTable(QLatin1String(row.tableName));
        log.clear();
        row.setFlag(true);
        EXPECT_FALSE(row.save());
        EXPECT_EQ(log.count(QStringLiteral("参数保存失败：") + QLatin1String(row.tableName)), 1);
        EXPECT_EQ(log.count(QString::fromUtf8(row.line)), 0);
        EXPECT_TRUE(row.flag());
    }

    // The saving back-ends report the lost write.
    for (const auto &save : {std::function<void()>([] { CapPara::instance()->saveSetup(); }),
                             std::function<void()>([] { Fly2DCutPara::instance()->save(); }),
                             std::function<void()>([] { DualPlatAutoProcess::instance()->saveSetup(); })}) {
        VarnokTest::ScriptedDialogs dialogs;
        save();
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("参数保存失败！"));
        EXPECT_EQ(dialogs.messages().at(0).icon, QMessageBox::Warning);
    }
}
