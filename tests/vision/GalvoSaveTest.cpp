// The galvo settings' save against the simulated card: the device table and
// the calibration's section stored, the scanner's new record after "ver",
// the standard table rewritten by the calibration and the travel limits last.

#include "motion/CGalvoCorTable.h"
#include "tests/motion/GalvoCardFixture.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// A file that cannot be opened reads as an empty array, so two missing files would compare equal;
// a caller has to make sure that the reference file exists.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Directions are set on the settings and the correction values on the manager, so the checks after
// the save show both ways of copying: directions reach the manager's matrices, and the manager's
// values reach the settings.
TEST_F(GalvoCard, SaveStoresRefreshesTheScannerAndConfirms)
{
    // A standard table that is not the identity of this field, to see it rewritten.
    CGalvoCorTable odd;
    // All four arguments differ from the 50, 810, 3, 3 expected at the end, so a file left
    // untouched cannot pass the byte comparison.
    odd.initGrid(80, 500, 4, 4);
    const QString stdCor = programFolder() + QStringLiteral("/StdCor.txt");
    ASSERT_TRUE(odd.save(stdCor));
    galvo()->setGalvoCaliRvx(true);
    galvo()->setGalvoCaliSwtXY(true);
    galvo()->setGalvoCaliRvy2(true);
    // 1.7 is out of range and comes back as 1.0, while 0.04 below is accepted and kept.
    manager()->setGalvoCaliKnx(1.7);
    manager()->setGalvoCaliTpy2(0.04);
    galvo()->setIsSave(true);

    galvo()->saveSetup();

    // Directions into both matrices, out-of-range values reset, the rest from the manager.
    EXPECT_EQ(galvo()->linearTransM11(), 0.0);
    // With the axes swapped and X reversed the first matrix is 0, 1, -1, 0; the Y reversal of the
    // second one shows as -1 in its M22.
    EXPECT_EQ(galvo()->linearTransM12(), 1.0);
    EXPECT_EQ(galvo()->linearTransM21(), -1.0);
    EXPECT_EQ(galvo()->linearTransM22(), 0.0);
    EXPECT_EQ(manager()->linearTransM12(), 1.0);
    EXPECT_EQ(manager()->linearTransM22_2(), -1.0);
    EXPECT_TRUE(galvo()->galvoCaliRvx());
    EXPECT_TRUE(galvo()->galvoCaliSwtXY());
    EXPECT_TRUE(galvo()->galvoCaliRvy2());
    EXPECT_EQ(galvo()->galvoCaliKnx(), 1.0);
    EXPECT_EQ(galvo()->galvoCaliTpy2(), 0.04);

    // Table 1 and the calibration's section of table 2 stored.
    const QJsonObject stored =
        ParamTest::storedTable(QStringLiteral("VarnokDeviceParaData")).value(QStringLiteral("galvoParameter")).toObject();
    EXPECT_EQ(stored.value(QStringLiteral("linearTransM12")).toDouble(), 1.0);
    EXPECT_EQ(stored.value(QStringLiteral("linearTransM22_2")).toDouble(), -1.0);
    EXPECT_EQ(stored.value(QStringLiteral("galvoCaliKnx")).toDouble(), 1.0);
    // Only the section's presence is checked here, not its values.
    EXPECT_TRUE(ParamTest::storedTable(QStringLiteral("VarnokUserParaConfigData"))
                    .contains(QStringLiteral("galvoCalib")));
    EXPECT_EQ(log.count(QStringLiteral("设备参数保存成功")), 1);

    // "ver", then the scanner's new record with its correction line.
    const QList<QByteArray> sentLog = requests();
    // indexOf gives -1 for a missing request, and any found index would be greater than that, so
    // the order check below means something only once "ver" is known to be there.
    const int ver = sentLog.indexOf("ver");
    ASSERT_GE(ver, 0);
    EXPECT_GT(sentLog.indexOf(sgcp(1, "SWT1 RVX1 RVY0")), ver);
    EXPECT_EQ(scanner->records, 1);
    EXPECT_EQ(scanner->record.fLinearTransM12, 1.0);
    EXPECT_EQ(scanner->record.nCaliFactor, 810);

    // The standard table rewritten, the soft limits last.
    CGalvoCorTable identity;
    identity.initGrid(50, 810, 3, 3);
    // The reference goes through the same save as the real table, so both have the same number
    // format and can be compared byte by byte.
    ASSERT_TRUE(identity.save(VarnokTest::workDir() + QStringLiteral("/identity.txt")));
    EXPECT_EQ(readAll(stdCor), readAll(VarnokTest::workDir() + QStringLiteral("/identity.txt")));
    // 20250 is half the field times the factor: 50 / 2 × 810. Taking the last eight requests also
    // proves that nothing is sent after the limits.
    EXPECT_EQ(sentLog.mid(sentLog.size() - 8), limits(20250));

    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().at(0).icon, QMessageBox::Information);
    EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("保存成功"));
    EXPECT_EQ(dialogs.messages().at(0).timeoutMs, 1200);
}

TEST_F(GalvoCard, CardThatDoesNotAnswerKeepsTheScannerRecord)
{
    CGalvoCorTable::initStdCorFile(50, 810);
    // The simulated card drops "ver", and without that answer the save must not go on to the
    // scanner's record.
    CardSimFault fault;
    fault.kind = CardSimFault::Drop;
    fault.match = "ver";
    (*sim)->addFault(fault);
    // Set on both objects because a save takes some values from the settings and others from the
    // manager; the stored 42 then does not depend on which side wins.
    galvo()->setLaserFocus(42);
    manager()->setLaserFocus(42);

    galvo()->saveSetup();

    EXPECT_EQ(scanner->records, 0);
    EXPECT_TRUE(sent("SGCP").isEmpty());
    EXPECT_EQ(ParamTest::storedTable(QStringLiteral("VarnokDeviceParaData"))
                  .value(QStringLiteral("galvoParameter"))
                  .toObject()
                  .value(QStringLiteral("laserFocus"))
                  .toDouble(),
              42.0);
    // The limits and the success message do not depend on the card's answer to "ver".
    EXPECT_EQ(limitCommands(), limits(20250));
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("保存成功"));
}

TEST_F(GalvoCard, LostDeviceTableIsReportedAndTheRestStillRuns)
{
    // Dropping the table makes the store of the device parameters fail while the other table of
    // the same database stays usable.
    ParamTest::python(QStringLiteral("import sqlite3, sys\n"
                                     "c = sqlite3.connect(sys.argv[1])\n"
                                     "c.execute('drop table VarnokDeviceParaData')\n"
                                     "c.commit()\n"));
    const QString stdCor = programFolder() + QStringLiteral("/StdCor.txt");
    // Removed first, so that its existence afterwards proves this save wrote it.
    QFile::remove(stdCor);

    galvo()->saveSetup();

    ASSERT_FALSE(dialogs.messages().isEmpty());
    // The failure must be the last message, and the loop rules out a success message anywhere
    // before it.
    EXPECT_EQ(dialogs.messages().last().text, QStringLiteral("参数保存失败！"));
    for (const KInteraction::MessageRequest &m : dialogs.messages())
        EXPECT_NE(m.text, QStringLiteral("保存成功"));
    EXPECT_TRUE(ParamTest::storedTable(QStringLiteral("VarnokUserParaConfigData"))
                    .contains(QStringLiteral("galvoCalib")));
    EXPECT_TRUE(QFile::exists(stdCor));
    EXPECT_EQ(requests().mid(requests().size() - 8), limits(20250));
}
