// The curve-point files of the dispatcher: all layers in the program's data
// folder, one layer through a file the operator picks, and the files that
// must leave the curves alone.

#include "common/ProgramFolder.h"
#include "editor/KActionDispatch.h"
#include "editor/KDrawingView.h"
#include "settings/KCurseDataModel.h"
#include "settings/KCurseManager.h"

#include "tests/support/VarnokTest.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

KCurseManager *curves()
{
    return KCurseManager::instance();
}

// An unreadable file gives an empty array, so a missing file fails the text checks of the caller
// instead of needing a check of its own.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Both coordinates rise unevenly to 1, so a lost, swapped or altered point breaks the equality
// checks.
const QList<QPointF> fivePoints{QPointF(0, 0.1), QPointF(0.2, 0.3), QPointF(0.4, 0.45), QPointF(0.7, 0.8),
                                QPointF(1, 1)};

// Compared literally with the filter of both file dialogs, including the semicolon at the end.
const QString curveFilter = QStringLiteral("VarnokCut CursePoints (*.jcp);");

} // namespace

TEST(LayerCurveFiles, AllLayersToTheDataFolderAndBack)
{
    // The folder has to exist before the save; saving into a missing one ends in a warning.
    QDir().mkpath(programFolder() + QStringLiteral("/data"));
    // The flag picks one of the two records of a layer. The call gives a reference, so assigning
    // to it changes the manager's own data.
    curves()->curseData(5, false).points = fivePoints;
    curves()->curseData(5, true).showType = 1;
    KActionDispatch dispatch;
    dispatch.saveAllLayerCurse();
    const QString path = programFolder() + QStringLiteral("/data/cursePoints.jcps");
    ASSERT_EQ(KActionDispatch::curseFileName(), path);
    const QByteArray text = contents(path);
    // Indented JSON breaks the line after the bracket and indents by four spaces; the compact form
    // would start with a bracket and brace side by side.
    EXPECT_TRUE(text.startsWith("[\n    {")) << "indented";
    const QJsonArray layers = QJsonDocument::fromJson(text).array();
    // One element per layer, with the layer number as index, 0 to 16.
    ASSERT_EQ(layers.size(), 17);
    QJsonObject layer5;
    curves()->encodeOne(5, layer5);
    EXPECT_EQ(layers.at(5).toObject(), layer5);

    // Copies by value. References would be emptied by the reset that follows, and the comparison
    // would then prove nothing.
    const CurseData power5 = curves()->curseData(5, false);
    const CurseData freq5 = curves()->curseData(5, true);
    // Both records are emptied so that the values compared below can only come from the file.
    curves()->curseData(5, false) = CurseData();
    curves()->curseData(5, true) = CurseData();
    dispatch.loadAllLayerCurse();
    EXPECT_EQ(curves()->curseData(5, false), power5);
    EXPECT_EQ(curves()->curseData(5, true), freq5);
    EXPECT_EQ(curves()->curseData(5, false).points, fivePoints);
}

TEST(LayerCurveFiles, OneLayerCopiedThroughAFile)
{
    curves()->setLayerIndex(3);
    curves()->curseData(3, false).points = fivePoints;
    curves()->curseData(3, true).currentIndex = 4;
    KCurseDataModel *model = KCurseDataModel::instance();
    // Takes the current layer's curve into the editor model. The change of show type that follows
    // is made in the model alone, and saving layer 3 has to write it back to the record before the
    // file is written.
    model->download();
    model->setShowType(1); // shown in the editor, not yet in the record

    KActionDispatch dispatch;
    // The job name supplies the start path of both dialogs: saving offers it without its
    // extension, as job, and opening offers the full job.vkc.
    dispatch.setCurrentfileName(VarnokTest::workDir() + QStringLiteral("/job.vkc"));
    VarnokTest::ScriptedDialogs dialogs;
    const QString file = VarnokTest::workDir() + QStringLiteral("/a.jcp");
    dialogs.answerNextFile(file);
    dispatch.saveOneLayerCurse(3);
    EXPECT_EQ(curves()->curseData(3, false).showType, 1) << "the editor's points were stored first";
    const QByteArray text = contents(file);
    EXPECT_TRUE(text.startsWith("{\n    \"")) << "indented";
    QJsonObject layer3;
    curves()->encodeOne(3, layer3);
    EXPECT_EQ(QJsonDocument::fromJson(text).object(), layer3);

    // An answer serves one dialog, so the load needs its own.
    dialogs.answerNextFile(file);
    // Loads into layer 7 while layer 3 stays the current one, so the file carries the curve from
    // one layer to another and the editor must go on showing layer 3.
    dispatch.loadOneLayerCurse(7);
    EXPECT_EQ(curves()->curseData(7, false), curves()->curseData(3, false));
    EXPECT_EQ(curves()->curseData(7, true), curves()->curseData(3, true));
    EXPECT_EQ(curves()->curseData(7, false).points, fivePoints);
    EXPECT_EQ(model->points(), fivePoints) << "the editor shows the current layer's curve again";
    EXPECT_EQ(model->showType(), 1);

    ASSERT_EQ(dialogs.fileRequests().size(), 2);
    const KInteraction::FileRequest save = dialogs.fileRequests()[0];
    EXPECT_EQ(save.mode, KInteraction::SaveFile);
    EXPECT_EQ(save.caption, QStringLiteral("保存文件"));
    EXPECT_EQ(save.directory, VarnokTest::workDir() + QStringLiteral("/job"));
    EXPECT_EQ(save.filter, curveFilter);
    const KInteraction::FileRequest open = dialogs.fileRequests()[1];
    EXPECT_EQ(open.mode, KInteraction::OpenFile);
    EXPECT_EQ(open.caption, QStringLiteral("打开文件"));
    EXPECT_EQ(open.directory, VarnokTest::workDir() + QStringLiteral("/job.vkc"));
    EXPECT_EQ(open.filter, curveFilter);
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST(LayerCurveFiles, FilesThatAreNoCurveSetChangeNothing)
{
    curves()->curseData(7, false).points = fivePoints;
    const CurseData before = curves()->curseData(7, false);
    // Read after the edit above. An unchanged number shows that a refused file did not touch the
    // manager, even by writing equal values.
    const quint64 generation = curves()->generation();
    QJsonArray allLayers;
    curves()->encode(allLayers);
    // Four ways to fail: text that is no JSON, JSON cut off in the middle, valid JSON whose root
    // is the array of all layers instead of one layer's object, and a path with no file.
    const QStringList files{
        VarnokTest::writeFile(QStringLiteral("text.jcp"), "these are no curves"),
        VarnokTest::writeFile(QStringLiteral("cut.jcp"), "{\"powerVelocity\": {\"vs\": [0, 1"),
        VarnokTest::writeFile(QStringLiteral("all.jcp"), QJsonDocument(allLayers).toJson()),
        VarnokTest::workDir() + QStringLiteral("/missing.jcp"),
    };
    KActionDispatch dispatch;
    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        // Created anew for each file, so the single message expected below belongs to this file.
        VarnokTest::ScriptedDialogs dialogs;
        dialogs.answerNextFile(file);
        dispatch.loadOneLayerCurse(7);
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_EQ(dialogs.messages()[0].text, QStringLiteral("格式错误,解析失败 "));
        EXPECT_EQ(dialogs.messages()[0].title, QString());
        EXPECT_EQ(dialogs.messages()[0].icon, QMessageBox::Warning);
        EXPECT_EQ(curves()->curseData(7, false), before);
        EXPECT_EQ(curves()->generation(), generation);
    }
}

TEST(LayerCurveFiles, LayersOutsideTheRangeOpenNoDialog)
{
    KActionDispatch dispatch;
    VarnokTest::ScriptedDialogs dialogs;
    // The valid layers are 0 to 16, so 17 and -1 are the nearest numbers outside. No answer is
    // queued, because no dialog may open.
    for (int layer : {17, -1, 1000}) {
        dispatch.loadOneLayerCurse(layer);
        dispatch.saveOneLayerCurse(layer);
    }
    EXPECT_TRUE(dialogs.fileRequests().isEmpty());
    dispatch.saveOneLayerCurse(16); // the last layer asks; the cancel writes nothing
    EXPECT_EQ(dialogs.fileRequests().size(), 1);
}

TEST(LayerCurveFiles, FailedWritesAreReported)
{
    KActionDispatch dispatch;
    QSignalSpy warnings(KDrawingView::instance(), &KDrawingView::notifyWarning);
    VarnokTest::ScriptedDialogs dialogs;
    // The folder does not exist and saving does not create it, so the file can't be opened for
    // writing.
    const QString lost = VarnokTest::workDir() + QStringLiteral("/no/such/folder/a.jcp");
    dialogs.answerNextFile(lost);
    dispatch.saveOneLayerCurse(2);
    ASSERT_EQ(warnings.count(), 1);
    EXPECT_EQ(warnings[0][0].toString(), QStringLiteral("保存文件%1失败").arg(lost));
    EXPECT_FALSE(QFile::exists(lost));

    // Removes the whole program folder and not just its data folder, so nothing after this point
    // can count on files there.
    QDir(programFolder()).removeRecursively(); // the data folder is gone
    dispatch.saveAllLayerCurse();
    // The spy keeps the warning from the first save, so the second one makes 2 and stands at index
    // 1.
    ASSERT_EQ(warnings.count(), 2);
    EXPECT_EQ(warnings[1][0].toString(), QStringLiteral("保存文件%1失败").arg(KActionDispatch::curseFileName()));
}
