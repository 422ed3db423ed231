// The galvo settings' correction file import against the simulated card: the
// file dialog, the table on the card and the device table in the store.

#include "motion/CGalvoCorTable.h"
#include "tests/motion/GalvoCardFixture.h"

#include <gtest/gtest.h>

TEST_F(GalvoCard, ImportedCorrectionFileGoesToTheCardAndTheStore)
{
    CGalvoCorTable table;
    table.initGrid(60, 700, 3, 3);
    table.points[4].actualX = 0.25;
    const QString path = VarnokTest::workDir() + QStringLiteral("/imports/Head1.txt");
    ASSERT_TRUE(QDir().mkpath(VarnokTest::workDir() + QStringLiteral("/imports")));
    ASSERT_TRUE(table.save(path));
    const QString before = galvo()->ownFile();

    // Cancelled, and a file that cannot be read: nothing happens.
    dialogs.answerNextFile(QString());
    galvo()->loadCaliFile1();
    dialogs.answerNextFile(VarnokTest::workDir() + QStringLiteral("/imports/missing.txt"));
    galvo()->loadCaliFile1();
    EXPECT_EQ(galvo()->ownFile(), before);
    EXPECT_EQ((*sim)->downloadCount(), 0);
    EXPECT_TRUE(ParamTest::storedTable(QStringLiteral("VarnokDeviceParaData")).isEmpty());
    EXPECT_FALSE(log.contains(QStringLiteral("导入振镜校正文件")));

    dialogs.answerNextFile(path);
    galvo()->loadCaliFile1();
    ASSERT_EQ(dialogs.fileRequests().size(), 3);
    const KInteraction::FileRequest request = dialogs.fileRequests().last();
    EXPECT_EQ(request.mode, KInteraction::OpenFile);
    EXPECT_EQ(request.caption, QStringLiteral("导入振镜校正文件"));
    EXPECT_EQ(request.directory, programFolder());
    EXPECT_EQ(request.filter, QStringLiteral("Varnok load (*.txt)"));

    EXPECT_EQ(galvo()->ownFile(), path);
    EXPECT_EQ(galvo()->ownFile2(), before);
    EXPECT_EQ((*sim)->lastDownload(), table.cardText(1) + '\0');
    EXPECT_EQ(log.count(QStringLiteral("导入振镜校正文件：") + path), 1);
    EXPECT_EQ(ParamTest::storedTable(QStringLiteral("VarnokDeviceParaData"))
                  .value(QStringLiteral("galvoParameter"))
                  .toObject()
                  .value(QStringLiteral("ownFile"))
                  .toString(),
              path);
    // A later save keeps the imported table.
    galvo()->saveSetup();
    EXPECT_EQ(galvo()->ownFile(), path);

    // Head 2 has its own file and table number.
    dialogs.answerNextFile(path);
    galvo()->loadCaliFile2();
    EXPECT_EQ(galvo()->ownFile2(), path);
    EXPECT_EQ((*sim)->lastDownload(), table.cardText(2) + '\0');
}
