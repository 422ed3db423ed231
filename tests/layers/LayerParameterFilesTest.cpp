// Set files, independent layer files, their listings, the clipboards and the
// names that reach paths, in the test's own working folder.

#include "layers/LayerParameter.h"

#include "machineparams/CLayerParaManager.h"

#include "tests/settings/SettingsTestSupport.h"
#include "VarnokTest.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QVector>

#include <gtest/gtest.h>

namespace {

// A file that cannot be opened and one that does not parse both give an empty object, so a missing
// file shows up as a failed value comparison in the caller.
QJsonObject readJson(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QJsonObject();
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Every file below the folder with its bytes.
QMap<QString, QByteArray> tree(const QString &folder)
{
    // The map is ordered by path, so two snapshots compare equal whatever order the directory
    // iterator returns the files in.
    QMap<QString, QByteArray> files;
    // Hidden files are included so that a stray dot file also counts as a difference.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        file.open(QIODevice::ReadOnly);
        files.insert(it.filePath(), file.readAll());
    }
    return files;
}

} // namespace

// The set file as another JSON reader sees it: 51 arrays of 13, integers
// without a fraction, reals at three decimals at most.
TEST(LayerParameterFiles, SetFileAsPythonReadsIt)
{
    LayerParameter *layers = LayerParameter::instance();
    QList<double> speed = layers->lineSpeed();
    // Six decimals go in so that the rounding on writing can be seen: the file must hold 150.123.
    speed[4] = 150.123456;
    layers->setLineSpeed(speed);
    // The folder is made here because the test checks the file's content, not whether the folder
    // gets created.
    QDir().mkpath("layerParameter");
    layers->setAddFileName("p");
    SettingsTest::NotifyCounter counter(layers);
    layers->addConfigFile();
    // Adding a set refreshes the back-end's properties: 51 signals in all, of which processMode
    // accounts for one.
    EXPECT_EQ(counter.total(), 51);
    EXPECT_EQ(counter.count("processMode"), 1);

    // The script tests type(x) is int because Python's json reads 50 as int but 50.0 as float, and
    // because isinstance would accept a bool as an int. For the reals it counts the digits after
    // the point in repr, so 150.123 passes with three. Bools are left out there, since they belong
    // to neither group.
    const char *script = R"(
import json, sys
root = json.load(open(sys.argv[1]))
s = root['layerParameter']
ints = ['power', 'markSpeed', 'freq', 'jumpDelay', 'markDelay', 'repeatCnt', 'polygonDelay', 'turnCnt',
        'laserOnDelay', 'laserOffDelay', 'laserOnDelayMs', 'laserOffDelayMs', 'layerDelay', 'startLineLength',
        'backLineLength', 'countForPlatformMove', 'processMode', 'flyScanWorkMode', 'sortIndex', 'cutOrder',
        'flyScanOrderX', 'flyScanOrderY', 'laserCtrlMode', 'flyPathType', 'galvoFollowSpeed']
out = {
  'roots': list(root.keys()),
  'keys': len(s),
  'lengths': sorted(set(len(v) for v in s.values())),
  'intsIntegral': all(type(x) is int for k in ints for x in s[k]),
  'realsShort': all(len(repr(float(x)).split('.')[-1]) <= 3 for k, v in s.items() if k not in ints
                    for x in v if type(x) is not bool),
  'speedFactor': s['speedFactor'][0], 'enableGvPso': s['enableGvPso'][0], 'lineSpeed': s['lineSpeed'][4],
}
print(json.dumps(out))
)";
    QProcess python;
    python.start("/usr/bin/python3", {"-c", script, "layerParameter/p.json"});
    ASSERT_TRUE(python.waitForFinished(30000));
    // Checked before the output is parsed, so that a script error is reported with Python's own
    // message instead of as a row of missing values.
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QJsonObject out = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    EXPECT_EQ(out.value("roots").toArray(), QJsonArray{"layerParameter"});
    EXPECT_EQ(out.value("keys").toInt(), 51);
    EXPECT_EQ(out.value("lengths").toArray(), QJsonArray{13});
    EXPECT_TRUE(out.value("intsIntegral").toBool());
    EXPECT_TRUE(out.value("realsShort").toBool());
    EXPECT_EQ(out.value("speedFactor").toDouble(), 99.0);
    EXPECT_EQ(out.value("enableGvPso"), QJsonValue(false));
    EXPECT_EQ(out.value("lineSpeed").toDouble(), 150.123);
}

TEST(LayerParameterFiles, LayerObjectsAndLayerClipboard)
{
    LayerParameter *layers = LayerParameter::instance();
    {
        SettingsTest::NotifyCounter counter(layers);
        // Valid layers run from 0 to 12. An index just past either end gives an empty object and
        // must not emit anything.
        EXPECT_TRUE(layers->layerToJson(13).isEmpty());
        EXPECT_TRUE(layers->layerToJson(-1).isEmpty());
        EXPECT_EQ(counter.total(), 0);
    }
    QList<double> pulse = layers->pulse();
    pulse[2] = 0.12345;
    layers->setPulse(pulse);
    const QJsonObject two = layers->layerToJson(2);
    EXPECT_EQ(two.size(), 51);
    EXPECT_EQ(two.value("pulse"), QJsonValue(0.12345)) << "one layer is written unrounded";
    EXPECT_EQ(two.value("freq"), QJsonValue(50000));
    EXPECT_EQ(two.value("enableGvPso"), QJsonValue(false));

    // Only the keys in the object are written, and only at layer 4. The fractional 2.5 does not
    // fit the int list and becomes 0, not 2, while 150.5 is stored as it is; layer 3 keeps 50 and
    // 200.
    layers->layerFromJson(QJsonObject{{"lineSpeed", 150.5}, {"enableSpwmFps", true}, {"power", 2.5}}, 4);
    EXPECT_EQ(layers->lineSpeed().at(4), 150.5);
    EXPECT_EQ(layers->enableSpwmFps().at(4), true);
    EXPECT_EQ(layers->power().at(4), 0);
    EXPECT_EQ(layers->power().at(3), 50);
    EXPECT_EQ(layers->lineSpeed().at(3), 200.0);
    // Writing to layer 13 must be ignored rather than make the list longer.
    layers->layerFromJson(QJsonObject{{"power", 7}}, 13);
    EXPECT_EQ(layers->power().size(), 13);

    const QList<int> before = layers->power();
    // Copying an index that does not exist leaves nothing to paste, so layer 1 stays as it was.
    layers->copyLayerParameter(13);
    layers->pasteLayerParameter(1);
    EXPECT_EQ(layers->power(), before);
    // The pasted layer is recognised by the two values set above: power 0 and lineSpeed 150.5 must
    // turn up at layer 9.
    layers->copyLayerParameter(4);
    layers->pasteLayerParameter(9);
    EXPECT_EQ(layers->power().at(9), 0);
    EXPECT_EQ(layers->lineSpeed().at(9), 150.5);
}

TEST(LayerParameterFiles, SwitchingReadsOnlyWhatTheSetHolds)
{
    LayerParameter *layers = LayerParameter::instance();
    VarnokTest::writeFile("layerParameter/three.json", R"({"layerParameter": {"power": [61, 62, 63]}})");
    VarnokTest::writeFile("layerParameter/bare.json", R"({"power": [1, 2, 3]})");
    VarnokTest::writeFile("layerParameter/text.json", "power = 5");
    // One file has its power list at the root instead of inside "layerParameter", the other is not
    // JSON. Neither may change a value, so the list stays at thirteen times 50.
    for (const char *name : {"bare", "text"}) {
        layers->setCutFileName(name);
        layers->cutConfigFile();
        EXPECT_EQ(layers->power(), QVector<int>(13, 50).toList()) << name;
    }
    layers->setCutFileName("three");
    EXPECT_TRUE(layers->cutConfigFile());
    // The file has three elements, so layers 0 to 2 take 61, 62 and 63 and the other ten keep 50.
    // A key the file lacks, such as freq, keeps its list as well.
    QList<int> expected = QVector<int>(13, 50).toList();
    expected[0] = 61;
    expected[1] = 62;
    expected[2] = 63;
    EXPECT_EQ(layers->power(), expected);
    EXPECT_EQ(CLayerParaManager::instance()->power(), expected);
    EXPECT_EQ(layers->freq(), QVector<int>(13, 50000).toList());
}

TEST(LayerParameterFiles, ListingsInNumericOrder)
{
    LayerParameter *layers = LayerParameter::instance();
    // Listing has to cope with folders that do not exist yet.
    layers->getAllFile();
    layers->getAllIndepLayerParaFile();
    EXPECT_EQ(layers->configFileNameCount(), 0) << "no folder, nothing listed";

    // Of these names only a, b9 and b10 may be listed. The two default names, layerParameter and
    // the hidden file are left out of the set listing, whereas the folder of independent layers
    // does list its Defalut.
    for (const char *name : {"默认参数.json", "layerParameter.json", "Defalut.json", "a.json", "b10.json", "b9.json",
                             ".hidden.json"})
        VarnokTest::writeFile(QStringLiteral("layerParameter/") + QString::fromUtf8(name), "{}");
    // A directory and a symbolic link, both with a fitting suffix, show that the listing takes
    // regular files only and does not go by the name alone.
    QDir().mkpath("layerParameter/folder.json");
    QFile::link("a.json", "layerParameter/link.json");
    for (const char *name : {"l2.json", "l10.json", "Defalut.json"})
        VarnokTest::writeFile(QStringLiteral("IndepLayerPara/") + name, "{}");

    // The spies are attached after the empty listing, so they see the change from no names to
    // three. The second round finds the same names and must not signal again, which leaves each
    // count at 1.
    QSignalSpy names(layers, &LayerParameter::configFileNameChanged);
    QSignalSpy count(layers, &LayerParameter::configFileNameCountChanged);
    for (int round = 0; round < 2; ++round) {
        layers->getAllFile();
        layers->getAllIndepLayerParaFile();
        // The digits are compared as numbers: b9 comes before b10, where plain text order would
        // put b10 first.
        EXPECT_EQ(layers->configFileName(), (QStringList{"a", "b9", "b10"}));
        EXPECT_EQ(layers->configFileNameCount(), 3);
        EXPECT_EQ(layers->indepLayerParaFileName(), (QStringList{"Defalut", "l2", "l10"}));
        EXPECT_EQ(layers->indepLayerParaFileNameCount(), 3);
    }
    EXPECT_EQ(names.count(), 1);
    EXPECT_EQ(count.count(), 1);
}

TEST(LayerParameterFiles, IndependentLayerFiles)
{
    LayerParameter *layers = LayerParameter::instance();
    QDir().mkpath("IndepLayerPara");
    QList<int> power = layers->power();
    power[3] = 33;
    layers->setPower(power);
    // The current index selects the layer that the file calls read or write, so it has to be set
    // before each of them. Here layer 3 with power 33 is written.
    layers->setCurrentIndex(3);
    layers->addIndepLayerParaFile("x");
    const QJsonObject root = readJson("IndepLayerPara/x.json");
    EXPECT_EQ(root.keys(), QStringList{"IndepLayerPara"});
    const QJsonObject layer = root.value("IndepLayerPara").toObject();
    EXPECT_EQ(layer.size(), 51);
    EXPECT_EQ(layer.value("power"), QJsonValue(33));

    // Loading goes to the layer that is current now, not to the one the file was written from: 33
    // moves from layer 3 to layer 6.
    layers->setCurrentIndex(6);
    layers->cutIndepLayerParaFile("x");
    EXPECT_EQ(layers->power().at(6), 33);

    // Copy writes the current layer into the named file and keeps it for a paste.
    layers->setCurrentIndex(6);
    layers->copyIndepLayerParaFile("y");
    EXPECT_EQ(readJson("IndepLayerPara/y.json").value("IndepLayerPara").toObject().value("power"), QJsonValue(33));
    // Pasting does two things: it puts the copied layer into layer 8 and writes it to the named
    // file.
    layers->setCurrentIndex(8);
    layers->pasteIndepLayerParaFile("z");
    EXPECT_EQ(layers->power().at(8), 33);
    EXPECT_TRUE(QFile::exists("IndepLayerPara/z.json"));

    VarnokTest::ScriptedDialogs dialogs;
    // The answer has to be queued before the call, because the deletion asks its question while it
    // runs.
    dialogs.answerNextMessage(QMessageBox::No);
    EXPECT_FALSE(layers->deleteIndepLayerParaFile("x"));
    EXPECT_TRUE(QFile::exists("IndepLayerPara/x.json"));
    ASSERT_EQ(dialogs.messages().size(), 1);
    // Kept as an object of its own, since its buttons supply the answers for the later questions.
    const KInteraction::MessageRequest box = dialogs.messages().first();
    EXPECT_EQ(box.icon, QMessageBox::Warning);
    EXPECT_TRUE(box.title.isEmpty());
    EXPECT_EQ(box.text, QStringLiteral("点是删除，点否取消"));
    ASSERT_EQ(box.textButtons.size(), 2);
    EXPECT_EQ(box.textButtons.at(0).text, QStringLiteral("是"));
    EXPECT_EQ(box.textButtons.at(1).text, QStringLiteral("否"));

    // The yes button is answered by the value found in the request, so the test does not depend on
    // which button id the dialog assigns to it.
    dialogs.answerNextMessage(box.textButtons.at(0).button);
    EXPECT_TRUE(layers->deleteIndepLayerParaFile("x"));
    EXPECT_FALSE(QFile::exists("IndepLayerPara/x.json"));
    dialogs.answerNextMessage(box.textButtons.at(0).button);
    EXPECT_TRUE(layers->deleteIndepLayerParaFile("x")) << "a missing file counts as removed";
}

TEST(LayerParameterFiles, SetClipboardAndDelete)
{
    LayerParameter *layers = LayerParameter::instance();
    QDir().mkpath("layerParameter");
    // Pasting a set writes to the file named by cutFileName, so the name is set before the
    // clipboard is tried.
    layers->setCutFileName("target");
    layers->pasteConfigFile();
    EXPECT_FALSE(QFile::exists("layerParameter/target.json")) << "an empty clipboard pastes nothing";

    QList<int> power = layers->power();
    power[5] = 77;
    layers->setPower(power);
    layers->copyConfigFile();
    // The lists go back to 50 between copy and paste, so the 77 found afterwards can come only
    // from the clipboard. It must reach the back-end, the manager and the file.
    layers->setPower(QVector<int>(13, 50).toList());
    layers->pasteConfigFile();
    EXPECT_EQ(layers->power().at(5), 77);
    EXPECT_EQ(CLayerParaManager::instance()->power().at(5), 77);
    EXPECT_EQ(readJson("layerParameter/target.json").value("layerParameter").toObject().value("power").toArray().at(5),
              QJsonValue(77));

    // Deletion goes by its own name property, not by cutFileName, although both hold "target"
    // here.
    layers->setDelFileName("target");
    layers->deleteConfigFile();
    EXPECT_FALSE(QFile::exists("layerParameter/target.json"));
}

TEST(LayerParameterFiles, ExportAndImportThroughFileDialogs)
{
    LayerParameter *layers = LayerParameter::instance();
    VarnokTest::ScriptedDialogs dialogs;
    // No answer is queued, which acts as a cancelled dialog; the request is still recorded and can
    // be examined.
    layers->exportLayerParameter();
    ASSERT_EQ(dialogs.fileRequests().size(), 1);
    const KInteraction::FileRequest request = dialogs.fileRequests().first();
    EXPECT_EQ(request.mode, KInteraction::SaveFile);
    EXPECT_EQ(request.caption, QStringLiteral("导出工艺参数"));
    EXPECT_TRUE(request.directory.endsWith("/data/layerParameter"));
    EXPECT_EQ(request.filter, QStringLiteral("Varnok Store (*.json)"));
    EXPECT_TRUE(QDir(".").entryList(QDir::Files).isEmpty()) << "a cancelled dialog writes nothing";

    QList<int> power = layers->power();
    power[11] = 12;
    layers->setPower(power);
    const QString path = VarnokTest::workDir() + "/out/exported.json";
    QDir().mkpath(VarnokTest::workDir() + "/out");
    dialogs.answerNextFile(path);
    layers->exportLayerParameter();
    EXPECT_EQ(readJson(path).value("layerParameter").toObject().size(), 51);

    // Resetting to 50 makes sure that the 12 at layer 11 is read from the exported file and is not
    // left over from the export.
    layers->setPower(QVector<int>(13, 50).toList());
    dialogs.answerNextFile(path);
    layers->importLayerParameter();
    EXPECT_EQ(dialogs.fileRequests().last().caption, QStringLiteral("导入工艺参数"));
    EXPECT_EQ(dialogs.fileRequests().last().mode, KInteraction::OpenFile);
    EXPECT_EQ(CLayerParaManager::instance()->power().at(11), 12);
    EXPECT_EQ(layers->power().at(11), 12);
}

// Typed names never leave their folder: refused names touch no file and are logged.
TEST(LayerParameterFiles, NamesThatLeaveTheFolderAreRefused)
{
    LayerParameter *layers = LayerParameter::instance();
    // With a folder "a" in place, "a/b" would be a path that can be written, so only the name
    // check can stop it.
    QDir().mkpath("layerParameter/a");
    QDir().mkpath("IndepLayerPara");
    // The two names that start with "../" lead to this file and to x.json. Both exist, so a
    // deletion that got through would show in the comparison of the trees.
    VarnokTest::writeFile("UserParaConfig.json", "{\"userParaConfig\": {}}");
    VarnokTest::writeFile("x.json", "{}");
    const auto before = tree(VarnokTest::rootDir());
    VarnokTest::ScriptedDialogs dialogs;
    VarnokTest::MessageCapture log;

    layers->setDelFileName("../UserParaConfig");
    layers->deleteConfigFile();
    // The blank name is refused like the others, but its log entry is not looked for below, only
    // those of the four visible names.
    for (const QString &name : {QStringLiteral("a/b"), QStringLiteral("x\\y"), QStringLiteral(" ")}) {
        layers->setAddFileName(name);
        layers->addConfigFile();
        layers->addIndepLayerParaFile(name);
    }
    EXPECT_FALSE(layers->deleteIndepLayerParaFile("../x"));
    EXPECT_TRUE(dialogs.messages().isEmpty()) << "a refused name is not asked about";
    EXPECT_EQ(tree(VarnokTest::rootDir()), before);
    for (const QString &name : {QStringLiteral("../UserParaConfig"), QStringLiteral("a/b"), QStringLiteral("x\\y"),
                                QStringLiteral("../x")})
        EXPECT_TRUE(log.contains(QStringLiteral("层参数文件名无效：") + name)) << name.toStdString();
    for (const VarnokTest::LoggedMessage &m : log.messages())
        EXPECT_EQ(m.type, QtWarningMsg);

    // Two dots inside a name are harmless without a separator, so the check must not reject a name
    // merely because it contains "..".
    layers->setAddFileName("0.1..0.2");
    layers->addConfigFile();
    EXPECT_TRUE(QFile::exists("layerParameter/0.1..0.2.json"));
}
