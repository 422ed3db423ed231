// Start-up and exit of the dispatcher: the curve file of all layers and the
// set-up file, including a curve write that fails part way.

#include "editor/KActionDispatch.h"
#include "editor/KDrawingView.h"
#include "settings/KCurseManager.h"

#include "tests/support/VarnokTest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// Reads the variable on every call, so the child test can point it at another folder with qputenv.
QString curvePath()
{
    return QDir(qEnvironmentVariable("VARNOK_APP_DIR")).filePath(QStringLiteral("data/cursePoints.jcps"));
}

// Depends on the application name, which SetUp has to set before this is called.
QString setupPath()
{
    return VarnokTest::workDir() + QLatin1Char('/') + QCoreApplication::applicationName() + QStringLiteral(".json");
}

// A file that cannot be opened reads as empty, so a caller that needs the file to exist must check
// for content.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the folder first. The file is closed when the function returns, so the bytes are on disk
// for the code that reads them next.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

const QList<QPointF> threePoints{QPointF(0.1, 0.3), QPointF(0.5, 0.6), QPointF(0.9, 1.0)};

// The curves of all layers, as the curve manager writes them, with layer 3's power curve replaced.
QByteArray curveFileWithLayer3Power(const QList<QPointF> &points)
{
    // Works on a manager of its own, so that the shared instance keeps its curves and a later
    // match with the file can only come from loading it.
    KCurseManager source;
    source.curseData(3, false).points = points;
    QJsonArray array;
    source.encode(array);
    return QJsonDocument(array).toJson();
}

class DispatchFiles : public ::testing::Test
{
protected:
    void SetUp() override { QCoreApplication::setApplicationName(QStringLiteral("VarnokEditorTest")); }
};

} // namespace

TEST_F(DispatchFiles, InitLoadsTheCurvesAndWritesAMissingSetupFile)
{
    writeBytes(curvePath(), curveFileWithLayer3Power(threePoints));
    // Rules out a set-up file left from before; the one found at the end was then written by
    // init().
    ASSERT_FALSE(QFile::exists(setupPath()));
    KActionDispatch dispatch;
    dispatch.init();
    EXPECT_EQ(KCurseManager::instance()->curseData(3, false).points, threePoints);
    // Only layer 3 was replaced in the file, so layer 2 has to come back with default curves.
    EXPECT_EQ(KCurseManager::instance()->curseData(2, false), CurseData());
    EXPECT_TRUE(QJsonDocument::fromJson(contents(setupPath())).isObject());
}

// Tries a file cut in half, bytes that are not JSON, an empty file and finally none at all.
TEST_F(DispatchFiles, CurveFilesThatDoNotParseChangeNothing)
{
    const CurseData before = KCurseManager::instance()->curseData(3, false);
    // The generation is compared as well as the curve, so that a reload ending in equal values
    // would also be noticed.
    const quint64 generation = KCurseManager::instance()->generation();
    const QByteArray good = curveFileWithLayer3Power(threePoints);
    for (const QByteArray &bad : {good.left(good.size() / 2), QByteArray("\xff\xfe garbage"), QByteArray()}) {
        writeBytes(curvePath(), bad);
        KActionDispatch dispatch;
        dispatch.init();
        EXPECT_EQ(KCurseManager::instance()->curseData(3, false), before);
        EXPECT_EQ(KCurseManager::instance()->generation(), generation);
    }
    QFile::remove(curvePath());
    KActionDispatch dispatch;
    dispatch.init(); // a missing file is skipped silently
    EXPECT_EQ(KCurseManager::instance()->generation(), generation);
}

TEST_F(DispatchFiles, SaveOnExitWritesAllLayersAndReturnsTheSetupResult)
{
    QDir().mkpath(QFileInfo(curvePath()).absolutePath());
    KCurseManager::instance()->curseData(3, false).points = threePoints;
    KActionDispatch dispatch;
    EXPECT_TRUE(dispatch.saveOnExit());
    const QByteArray text = contents(curvePath());
    EXPECT_TRUE(text.contains("\n    {")) << "indented";
    const QJsonArray array = QJsonDocument::fromJson(text).array();
    // One entry for each layer from 0 to 16.
    ASSERT_EQ(array.size(), 17);
    for (const QJsonValue &layer : array)
        EXPECT_TRUE(layer.isObject());
    EXPECT_TRUE(QJsonDocument::fromJson(contents(setupPath())).isObject());

    // The set-up file cannot be written (a folder stands in its place): the
    // curves are still saved and the result is the set-up's.
    QFile::remove(setupPath());
    // Opening a folder for writing fails on any platform, which makes the set-up write fail
    // without touching permissions.
    ASSERT_TRUE(QDir().mkpath(setupPath()));
    QFile::remove(curvePath());
    EXPECT_FALSE(dispatch.saveOnExit());
    EXPECT_EQ(QJsonDocument::fromJson(contents(curvePath())).array().size(), 17);
}

// Run by FailedCurveWriteKeepsTheOldFile under a file size limit.
TEST_F(DispatchFiles, ChildSavesUnderFileSizeLimit)
{
    const QString appDir = qEnvironmentVariable("VARNOK_CURVE_CHILD_APP_DIR");
    // In a normal run the variable is not set and the test steps aside; it does its work only in
    // the process started by the test below.
    if (appDir.isEmpty())
        GTEST_SKIP() << "started by DispatchFiles.FailedCurveWriteKeepsTheOldFile";
    // A write beyond the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
    // the write fail with an error that the dispatcher can report.
    std::signal(SIGXFSZ, SIG_IGN);
    qputenv("VARNOK_APP_DIR", appDir.toUtf8());
    const QByteArray before = contents(curvePath());
    ASSERT_FALSE(before.isEmpty());
    KActionDispatch dispatch;
    QSignalSpy warnings(KDrawingView::instance(), &KDrawingView::notifyWarning);
    EXPECT_FALSE(dispatch.saveOnExit()) << "the set-up file is larger than the limit too";
    // One warning for each file, the curves first and the set-up second.
    ASSERT_EQ(warnings.count(), 2);
    EXPECT_EQ(warnings.at(0).at(0).toString(), QStringLiteral("保存文件%1失败").arg(curvePath()));
    EXPECT_EQ(warnings.at(0).at(1).toInt(), 0);
    EXPECT_EQ(warnings.at(1).at(0).toString(), QStringLiteral("保存文件%1失败").arg(setupPath()));
    EXPECT_EQ(contents(curvePath()), before);
}

TEST_F(DispatchFiles, FailedCurveWriteKeepsTheOldFile)
{
    writeBytes(curvePath(), curveFileWithLayer3Power(threePoints));
    const QByteArray before = contents(curvePath());
    QJsonArray fresh;
    KCurseManager().encode(fresh);
    const qint64 limit = 1024;
    // The limit only has an effect if the curve file is larger than it; otherwise the child's save
    // would succeed.
    ASSERT_GT(QJsonDocument(fresh).toJson().size(), limit);
    EXPECT_EQ(VarnokTest::runTestUnderFileSizeLimit("DispatchFiles.ChildSavesUnderFileSizeLimit", limit,
                                                 "VARNOK_CURVE_CHILD_APP_DIR", qEnvironmentVariable("VARNOK_APP_DIR")),
              QString());
    EXPECT_EQ(contents(curvePath()), before);
    // The old file must be the only one in the folder, so a partly written copy beside it counts
    // as a failure too.
    EXPECT_EQ(QDir(QFileInfo(curvePath()).absolutePath()).entryList(QDir::Files), QStringList{"cursePoints.jcps"})
        << "no temporary file stays behind";
}
