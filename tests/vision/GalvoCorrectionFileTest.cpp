// The galvo calibration's correction files: the alternating names beside the
// head's current file, the measured grid in the table's row order composed
// with the table in force, the refusals (a second generation, a missing or a
// failed point, an unreadable table) and the file's application.

#include "machineparams/GalvoSettingParameter.h"
#include "motion/CGalvoCorTable.h"
#include "process/KCutter.h"
#include "tests/support/VarnokTest.h"
#include "vision/CGalvoCalib.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The 3 × 3 grid of field 100 in measuring order (serpentine from the top
// left), each point displaced by d(p).
QVector<QPointF> measured3(const std::function<QPointF(const QPointF &)> &d)
{
    const QList<QPointF> order = {{-50, 50}, {0, 50}, {50, 50}, {50, 0}, {0, 0}, {-50, 0}, {-50, -50}, {0, -50}, {50, -50}};
    QVector<QPointF> out;
    for (const QPointF &p : order)
        out << p + d(p);
    return out;
}

QStringList boxTexts(const VarnokTest::ScriptedDialogs &dialogs)
{
    QStringList texts;
    for (const KInteraction::MessageRequest &r : dialogs.messages())
        texts << r.text;
    return texts;
}

} // namespace

class GalvoCorrectionFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        qputenv("VARNOK_APP_DIR", dir.path().toUtf8());
        savedOwn = galvo->ownFile();
        savedOwn2 = galvo->ownFile2();
        savedFactor = galvo->calibFactor();
        galvo->setCalibFactor(819);
        KCutter::instance()->switchCutHead(1);
    }
    void TearDown() override
    {
        galvo->setOwnFile(savedOwn);
        galvo->setOwnFile2(savedOwn2);
        galvo->setCalibFactor(savedFactor);
        KCutter::instance()->switchCutHead(1);
        qunsetenv("VARNOK_APP_DIR");
    }
    // The standard table of field 100 in the folder as head 1's current file.
    QString standardIn(const QString &folder)
    {
        CGalvoCorTable t;
        t.initGrid(100, galvo->calibFactor(), 3, 3);
        const QString path = folder + QStringLiteral("/StdCor.txt");
        EXPECT_TRUE(t.save(path));
        return path;
    }

    QTemporaryDir dir;
    CGalvoCalib *cali = CGalvoCalib::instance();
    GalvoSettingParameter *galvo = GalvoSettingParameter::instance();
    QString savedOwn, savedOwn2;
    double savedFactor = 0;
    VarnokTest::ScriptedDialogs dialogs;
};

// Head 1 alternates "Auto_MyCor.txt" and "Auto_MyCor2.txt" beside its current
// file, head 2 "Auto_MyCor3.txt" and "Auto_MyCor4.txt"; a bare name lies in
// the program folder. Applying makes the file the head's current one, with
// "/" for "\".
TEST_F(GalvoCorrectionFile, NamesAlternateBesideTheHeadsCurrentFile)
{
    const QString folder = dir.path() + QStringLiteral("/cor");
    ASSERT_TRUE(QDir().mkpath(folder));
    galvo->setOwnFile(standardIn(folder));
    const QVector<QPointF> identity = measured3([](const QPointF &) { return QPointF(); });
    VarnokTest::MessageCapture log;
    for (const char *name : {"Auto_MyCor.txt", "Auto_MyCor2.txt", "Auto_MyCor.txt"}) {
        SCOPED_TRACE(name);
        cali->setMeasuredGrid(3, 100, identity);
        cali->makeCorFile();
        EXPECT_EQ(cali->newFilePath(), folder + QLatin1Char('/') + QLatin1String(name));
        EXPECT_TRUE(QFile::exists(cali->newFilePath()));
        cali->applyNewFile();
        EXPECT_EQ(galvo->ownFile(), cali->newFilePath());
        EXPECT_TRUE(log.contains(QStringLiteral("应用振镜校正文件：") + cali->newFilePath()));
    }

    // Head 2: a bare name, written in the program folder.
    KCutter::instance()->switchCutHead(2);
    CGalvoCorTable t;
    t.initGrid(100, 819, 3, 3);
    ASSERT_TRUE(t.save(QStringLiteral("Auto_MyCor3.txt")));
    galvo->setOwnFile2(QStringLiteral("Auto_MyCor3.txt"));
    cali->setMeasuredGrid(3, 100, identity);
    cali->makeCorFile();
    EXPECT_EQ(cali->newFilePath(), QStringLiteral("Auto_MyCor4.txt"));
    EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/Auto_MyCor4.txt")));
    // No card here: only the card's download is refused.
    EXPECT_FALSE(boxTexts(dialogs).contains(QStringLiteral("数据不存在,不能生成数据")));
}

// Over the standard table the file holds the measured positions in row
// order; the header keeps a factor such as 655.35 whole.
TEST_F(GalvoCorrectionFile, OverTheStandardTableTheFileHoldsTheMeasuredPositions)
{
    for (double factor : {819.0, 655.35}) {
        SCOPED_TRACE(factor);
        galvo->setCalibFactor(factor);
        galvo->setOwnFile(standardIn(dir.path()));
        cali->setMeasuredGrid(3, 100, measured3([](const QPointF &p) { return QPointF(0.002 * p.x(), 0.0104); }));
        QSignalSpy info(cali, &CGalvoCalib::showStrInfo);
        cali->makeCorFile();
        const QList<QByteArray> lines = readAll(cali->newFilePath()).split('\n');
        ASSERT_GE(lines.size(), 10);
        EXPECT_EQ(lines[0], factor == 819.0 ? QByteArray("100,819,3,3") : QByteArray("100,655.35,3,3"));
        EXPECT_EQ(lines[1], "1,-50.000,50.000,-50.100,50.010");
        EXPECT_EQ(lines[2], "2,0.000,50.000,0.000,50.010");
        EXPECT_EQ(lines[4], "4,-50.000,0.000,-50.100,0.010") << "row order, not the measuring order";
        EXPECT_EQ(lines[9], "9,50.000,-50.000,50.100,-49.990");
        ASSERT_EQ(info.size(), 1);
        EXPECT_EQ(info[0].at(0).toString(), QStringLiteral("生成新校正文件：") + cali->newFilePath());
        EXPECT_EQ(info[0].at(1).toString(), QStringLiteral("blue"));
    }
}

// Over a table that already corrects, each new actual is the measured one
// plus that table's correction at the point.
TEST_F(GalvoCorrectionFile, ANonIdentityTableIsComposedWithTheMeasurement)
{
    CGalvoCorTable current;
    current.initGrid(100, 819, 3, 3);
    for (GalvoCorPoint &p : current.points) {
        p.actualX = p.theoryX * 1.01 + 0.2;
        p.actualY = p.theoryY - 0.003 * p.theoryX;
    }
    const QString path = dir.path() + QStringLiteral("/Mine.txt");
    ASSERT_TRUE(current.save(path));
    galvo->setOwnFile(path);
    auto error = [](const QPointF &p) { return QPointF(-0.001 * p.y(), 0.02); };
    cali->setMeasuredGrid(3, 100, measured3(error));
    cali->makeCorFile();
    CGalvoCorTable written;
    ASSERT_TRUE(written.load(cali->newFilePath()));
    ASSERT_EQ(written.points.size(), 9);
    for (const GalvoCorPoint &e : written.points) {
        const QPointF p(e.theoryX, e.theoryY);
        const QPointF measured = p + error(p);
        const QPointF l(p.x() * 1.01 + 0.2, p.y() - 0.003 * p.x());
        EXPECT_NEAR(e.actualX, measured.x() + l.x() - p.x(), 0.001) << e.index;
        EXPECT_NEAR(e.actualY, measured.y() + l.y() - p.y(), 0.001) << e.index;
    }
}

// Nothing is written for a second generation, a grid point without a
// position (failed and not measured by hand) or a table in force that does
// not read.
TEST_F(GalvoCorrectionFile, RefusalsWriteNothing)
{
    galvo->setOwnFile(standardIn(dir.path()));
    const QString target = dir.path() + QStringLiteral("/Auto_MyCor.txt");
    QVector<QPointF> identity = measured3([](const QPointF &) { return QPointF(); });

    struct Row
    {
        const char *name;
        QVector<bool> failed;
        double fieldSize;
        QString own;
        QString box;
        QString logged;
    };
    const QString stdPath = galvo->ownFile();
    const Row rows[] = {
        {"a failed point", {false, false, false, false, false, false, true}, 100, stdPath,
         QStringLiteral("数据不存在,不能生成数据"), QString()},
        {"an unreadable table", {}, 100, dir.path() + QStringLiteral("/none.txt"), QString(),
         QStringLiteral("振镜校正文件加载失败，不能生成！")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QFile::remove(target);
        galvo->setOwnFile(row.own);
        cali->setMeasuredGrid(3, row.fieldSize, identity, row.failed);
        VarnokTest::MessageCapture log;
        const int before = dialogs.messages().size();
        cali->makeCorFile();
        EXPECT_FALSE(QFile::exists(target));
        EXPECT_FALSE(cali->newPointsReady());
        if (!row.box.isEmpty())
            EXPECT_EQ(boxTexts(dialogs).mid(before), QStringList{row.box});
        if (!row.logged.isEmpty())
            EXPECT_TRUE(log.contains(row.logged));
    }

    // A second press without a new measurement.
    galvo->setOwnFile(stdPath);
    cali->setMeasuredGrid(3, 100, identity);
    cali->makeCorFile();
    ASSERT_TRUE(QFile::exists(target));
    QFile::remove(target);
    cali->makeCorFile();
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_EQ(boxTexts(dialogs).last(), QStringLiteral("已经生成过新的校正文件，不能重复生成"));
}
