// The job file's "layerParameter" member, the pre-save check, saving the set
// and the translated default set name.

#include "layers/LayerParameter.h"

#include "documents/JobFile.h"
#include "documents/KDocument.h"
#include "machineparams/CLayerParaManager.h"

#include "tests/machineparams/ParamTestSupport.h"
#include "VarnokTest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTranslator>
#include <QVector>

#include <csignal>
#include <random>

#include <gtest/gtest.h>

namespace {

// An unreadable file gives empty bytes, which readJson() turns into an empty object.
QByteArray contents(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

QJsonObject readJson(const QString &path)
{
    return QJsonDocument::fromJson(contents(path)).object();
}

// The job file as python3-cbor2 decodes it: its top-level keys and the
// lengths of the "layerParameter" arrays.
QJsonObject decodeWithCbor2(const QString &path)
{
    // The script falls back to an empty set and to four zeros, so a job file without the member
    // can be decoded as well; the test needs that for the keys before the first save.
    const char *script = R"(
import cbor2, json, sys
top = cbor2.loads(open(sys.argv[1], 'rb').read())
layers = top.get('layerParameter', {})
print(json.dumps({'keys': sorted(top.keys()), 'sets': len(layers),
                  'lengths': sorted(set(len(v) for v in layers.values())),
                  'power3': layers.get('power', [0] * 4)[3]}))
)";
    QProcess python;
    python.start("/usr/bin/python3", {"-c", script, path});
    // Reports through ADD_FAILURE and returns an empty object, because the ASSERT macros cannot be
    // used in a function that returns a value. Callers then fail on their own comparisons too.
    if (!python.waitForFinished(30000) || python.exitCode() != 0) {
        ADD_FAILURE() << "python3-cbor2 could not decode the file: " << python.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// Changes the manager first and then has the back-end copy from it. Without the sync the back-end
// would keep the old value and the two would differ.
void setPower(int layer, int value)
{
    QList<int> power = CLayerParaManager::instance()->power();
    power[layer] = value;
    CLayerParaManager::instance()->setPower(power);
    LayerParameter::instance()->syncFromParaManager();
}

} // namespace

TEST(LayerParameterSave, JobFileMember)
{
    LayerParameter *layers = LayerParameter::instance();
    KDocument document;
    ASSERT_TRUE(saveJobFile("job.vkc", &document));
    // The keys of the untouched job are the baseline: saving the layers may add one key and must
    // keep the others.
    const QJsonArray original = decodeWithCbor2("job.vkc").value("keys").toArray();
    ASSERT_FALSE(original.isEmpty());

    setPower(3, 44);
    EXPECT_TRUE(layers->saveLayerPara("job.vkc"));
    const QJsonObject saved = decodeWithCbor2("job.vkc");
    QJsonArray expected = original;
    expected.append("layerParameter");
    // The script returns its keys sorted, so the expected list is sorted as text before the
    // comparison.
    QVariantList sorted = expected.toVariantList();
    std::sort(sorted.begin(), sorted.end(), [](const QVariant &a, const QVariant &b) { return a.toString() < b.toString(); });
    EXPECT_EQ(saved.value("keys").toArray(), QJsonArray::fromVariantList(sorted));
    EXPECT_EQ(saved.value("sets").toInt(), 51);
    EXPECT_EQ(saved.value("lengths").toArray(), QJsonArray{13});
    EXPECT_EQ(saved.value("power3").toInt(), 44);

    // Loading takes the job's set into the manager and the current set file.
    setPower(3, 50);
    // The value was set back to 50 above, so 44 can come only from the job file. Loading must
    // bring it to the manager, the back-end and the set file on disk.
    layers->loadLayerPara("job.vkc");
    EXPECT_EQ(CLayerParaManager::instance()->power().at(3), 44);
    EXPECT_EQ(layers->power().at(3), 44);
    EXPECT_EQ(readJson("layerParameter/layerParameter.json").value("layerParameter").toObject().value("power")
                  .toArray().at(3),
              QJsonValue(44));

    // An upper-case suffix is a job file too; a drawing is not.
    ASSERT_TRUE(QFile::copy("job.vkc", "JOB.VKC"));
    // A new value, 45, tells this save apart from the 44 that came along with the copied file.
    setPower(3, 45);
    EXPECT_TRUE(layers->saveLayerPara("JOB.VKC"));
    EXPECT_EQ(decodeWithCbor2("JOB.VKC").value("power3").toInt(), 45);
    setPower(3, 50);
    layers->loadLayerPara("JOB.VKC");
    EXPECT_EQ(layers->power().at(3), 45);

    // The copy has the content of a valid job with power 44 at layer 3. Saving is refused, and
    // loading leaves 45 in place, so the suffix decides and not the content.
    ASSERT_TRUE(QFile::copy("job.vkc", "job.dxf"));
    const QByteArray dxf = contents("job.dxf");
    EXPECT_FALSE(layers->saveLayerPara("job.dxf"));
    layers->loadLayerPara("job.dxf");
    EXPECT_EQ(contents("job.dxf"), dxf);
    EXPECT_EQ(layers->power().at(3), 45);
}

TEST(LayerParameterSave, JobFileThatIsNotAMapIsLeftAlone)
{
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(96);
    QByteArray noise;
    for (int i = 0; i < 4096; ++i)
        noise.append(char(random()));
    // The first byte is set by hand because a random one could happen to open a map.
    noise[0] = char(0x9f); // an indefinite array, never a map
    VarnokTest::writeFile("x.vkc", noise);
    EXPECT_FALSE(LayerParameter::instance()->saveLayerPara("x.vkc"));
    EXPECT_EQ(contents("x.vkc"), noise);
    LayerParameter::instance()->loadLayerPara("x.vkc");
    // A file that cannot be used must leave the lists at their starting values.
    EXPECT_EQ(LayerParameter::instance()->power(), QVector<int>(13, 50).toList());
}

TEST(LayerParameterSave, ChildSavesUnderFileSizeLimit)
{
    // This test does its work only in the child process that the next test starts; the variable
    // carries the path of the job file. In a normal run it is skipped.
    const QString path = qEnvironmentVariable("VARNOK_LAYER_JOB_CHILD");
    if (path.isEmpty())
        GTEST_SKIP() << "started by LayerParameterSave.FailedJobWriteKeepsTheOldFile";
    // By default the signal for exceeding the file size limit ends the process. Ignored, it lets
    // the write fail with an error, so saveLayerPara() can return false.
    std::signal(SIGXFSZ, SIG_IGN);
    EXPECT_FALSE(LayerParameter::instance()->saveLayerPara(path));
}

TEST(LayerParameterSave, FailedJobWriteKeepsTheOldFile)
{
    KDocument document;
    const QString path = VarnokTest::workDir() + "/limited.vkc";
    ASSERT_TRUE(saveJobFile(path, &document));
    const QByteArray before = contents(path);
    // The limit leaves room for the old file and 64 more bytes. The layer set adds 51 lists of 13,
    // that is 663 values of at least one byte each, so the write must fail part way.
    EXPECT_EQ(VarnokTest::runTestUnderFileSizeLimit("LayerParameterSave.ChildSavesUnderFileSizeLimit",
                                                 before.size() + 64, "VARNOK_LAYER_JOB_CHILD", path),
              QString());
    // The failed save must leave the job byte for byte as it was, not cut short at the limit.
    EXPECT_EQ(contents(path), before);
}

// One failing value per row; the first process layer is 1, layer 0 is never checked.
TEST(LayerParameterSave, PreSaveCheck)
{
    LayerParameter *layers = LayerParameter::instance();
    CLayerParaManager *manager = CLayerParaManager::instance();
    // The starting lists are kept so that each row can begin from values that pass the check.
    const QList<int> repeat = manager->repeatCnt(), turn = manager->turnCnt(), mode = manager->flyScanWorkMode();
    const QList<double> low = manager->lowFreq(), jump = manager->flyJumpDesVel(), proc = manager->flyProcDesVel();
    // Each row changes one value at one layer. The messages fix the number format too: an int zero
    // appears as empty parentheses and -3 as (-3), while reals have three decimals, such as
    // -1.500. The last two rows must pass: a zero at layer 0, and work mode 1 with the speeds left
    // as they start.
    const struct
    {
        const char *key;
        int layer;
        double value;
        const char *message; // empty: the check passes
    } rows[] = {
        {"repeatCnt", 2, 0, "图层2重复切割次数()不能小于1！"},
        {"repeatCnt", 2, -3, "图层2重复切割次数(-3)不能小于1！"},
        {"turnCnt", 2, 0, "图层2轮流切割次数()不能小于1！"},
        {"lowFreq", 3, 0, "图层3最低频率(0.000)不能小于0！"},
        {"flyJumpDesVel", 3, 0, "图层3平台最大速度(0.000)不能小于0！"},
        {"flyProcDesVel", 12, -1.5, "图层12飞行加工速度(-1.500)不能小于0！"},
        {"flyScanWorkMode", 3, 1, "无限视野2模式图层3飞行加工速度(100.000)不能小于平台最大速度(100.000)！"},
        {"repeatCnt", 0, 0, ""},
        {"flyScanWorkMode", 4, 1, ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.message);
        // All six lists are restored, otherwise the bad value of an earlier row would still be
        // there and could raise its message first.
        manager->setRepeatCnt(repeat);
        manager->setTurnCnt(turn);
        manager->setFlyScanWorkMode(mode);
        manager->setLowFreq(low);
        manager->setFlyJumpDesVel(jump);
        manager->setFlyProcDesVel(proc);
        const QString key = QString::fromLatin1(row.key);
        // The table holds its values as double, but these three keys are int lists, and the
        // variant handed to setProperty() has to carry the property's own list type.
        if (key == "repeatCnt" || key == "turnCnt" || key == "flyScanWorkMode") {
            QList<int> list = manager->property(row.key).value<QList<int>>();
            list[row.layer] = int(row.value);
            manager->setProperty(row.key, QVariant::fromValue(list));
        } else {
            QList<double> list = manager->property(row.key).value<QList<double>>();
            list[row.layer] = row.value;
            manager->setProperty(row.key, QVariant::fromValue(list));
        }
        // The mode alone does not fail the check, as the last row shows. This row also needs the
        // processing speed at 100, equal to the platform's maximum, since the check requires it to
        // be above that.
        if (key == "flyScanWorkMode" && row.message[0]) {
            QList<double> speed = manager->flyProcDesVel();
            speed[row.layer] = 100.0;
            manager->setFlyProcDesVel(speed);
        }
        // Created anew for each row, so the number of recorded messages starts from zero.
        VarnokTest::ScriptedDialogs dialogs;
        EXPECT_EQ(layers->dataCheck(), row.message[0] == 0);
        if (!row.message[0]) {
            EXPECT_TRUE(dialogs.messages().isEmpty());
            continue;
        }
        ASSERT_EQ(dialogs.messages().size(), 1);
        const KInteraction::MessageRequest box = dialogs.messages().first();
        EXPECT_EQ(box.text, QString::fromUtf8(row.message));
        EXPECT_EQ(box.icon, QMessageBox::Warning);
        EXPECT_TRUE(box.title.isEmpty());
        ASSERT_EQ(box.textButtons.size(), 1);
        EXPECT_EQ(box.textButtons.first().text, QStringLiteral("确定"));
    }
}

// A rejected save drops the edits: the set file's values come back.
TEST(LayerParameterSave, RejectedSaveRestoresTheSet)
{
    ParamTest::createStore();
    LayerParameter *layers = LayerParameter::instance();
    // The file holds 2 for each layer, a value that passes the check and can be recognised after
    // the reload.
    QJsonArray repeat;
    for (int i = 0; i < 13; ++i)
        repeat.append(2);
    VarnokTest::writeFile("layerParameter/默认参数.json",
                          QJsonDocument(QJsonObject{{"layerParameter", QJsonObject{{"repeatCnt", repeat}}}}).toJson());
    QList<int> edited = CLayerParaManager::instance()->repeatCnt();
    // Layer 2 gets a zero, which the pre-save check rejects; the save must then bring back the 2
    // from the file in both the manager and the back-end.
    edited[2] = 0;
    CLayerParaManager::instance()->setRepeatCnt(edited);
    const QByteArray before = contents("layerParameter/默认参数.json");
    VarnokTest::ScriptedDialogs dialogs;
    EXPECT_FALSE(layers->saveSetup());
    EXPECT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(CLayerParaManager::instance()->repeatCnt().at(2), 2);
    EXPECT_EQ(layers->repeatCnt().at(2), 2);
    EXPECT_EQ(contents("layerParameter/默认参数.json"), before);
    // The rejected save must not create the other set file either.
    EXPECT_FALSE(QFile::exists("layerParameter/layerParameter.json"));
}

TEST(LayerParameterSave, SaveSetupWritesFirstThenAnnounces)
{
    ParamTest::createStore();
    LayerParameter *layers = LayerParameter::instance();
    setPower(1, 21);
    // Set beforehand so that the test can see the flag being cleared by a successful save.
    layers->setIsSave(true);
    {
        VarnokTest::ScriptedDialogs dialogs;
        VarnokTest::MessageCapture log;
        EXPECT_TRUE(layers->saveSetup());
        // The first save goes to layerParameter.json. The file is read before the message is
        // checked, since the success notice is worth something only if the data has been written.
        EXPECT_EQ(readJson("layerParameter/layerParameter.json").value("layerParameter").toObject().value("power")
                      .toArray().at(1),
                  QJsonValue(21));
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_EQ(dialogs.messages().first().text, QStringLiteral("保存成功"));
        EXPECT_EQ(dialogs.messages().first().timeoutMs, 1200);
        EXPECT_EQ(log.count(QStringLiteral("层参数保存成功")), 1);
        EXPECT_FALSE(layers->isSave());
    }
    // The store file exists now: later saves write the set cutFileName.
    layers->setCutFileName("current");
    {
        // A fresh recorder and log for this block keep the notice of the first save out of the
        // counts. This save writes current.json without a message or a success entry in the log.
        VarnokTest::ScriptedDialogs dialogs;
        VarnokTest::MessageCapture log;
        EXPECT_TRUE(layers->saveSetup());
        EXPECT_TRUE(QFile::exists("layerParameter/current.json"));
        EXPECT_TRUE(dialogs.messages().isEmpty());
        EXPECT_FALSE(log.contains(QStringLiteral("层参数保存成功")));
    }
    // A name with a separator is refused as a file name, which is a simple way to make the save
    // fail.
    layers->setCutFileName(QStringLiteral("a/b"));
    layers->setIsSave(true);
    {
        VarnokTest::ScriptedDialogs dialogs;
        VarnokTest::MessageCapture log;
        EXPECT_FALSE(layers->saveSetup());
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_EQ(dialogs.messages().first().text, QStringLiteral("参数保存失败！"));
        EXPECT_FALSE(log.contains(QStringLiteral("层参数保存成功")));
        // After a failed save the flag stays set, in contrast to the successful save above, where
        // it was cleared.
        EXPECT_TRUE(layers->isSave());
    }
}

TEST(LayerParameterSave, DefaultSetNameFollowsTheTranslation)
{
    // The context must be QObject and the source text must match exactly, because Qt looks a
    // translation up by both.
    const QString ts = VarnokTest::writeFile(
        "tr/en.ts", R"(<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context><name>QObject</name>
<message><source>默认参数</source><translation>Defalut</translation></message>
</context>
</TS>
)");
    const QString qm = VarnokTest::workDir() + "/tr/en.qm";
    QProcess lrelease;
    // Compiles the text file into the binary form that QTranslator loads; the tool has to be found
    // on the search path.
    lrelease.start("lrelease", {"-silent", ts, "-qm", qm});
    ASSERT_TRUE(lrelease.waitForFinished(30000));
    ASSERT_EQ(lrelease.exitCode(), 0) << lrelease.readAllStandardError().toStdString();
    QTranslator translator;
    ASSERT_TRUE(translator.load(qm));
    QCoreApplication::installTranslator(&translator);
    // A local object starts without the names that other calls may have left in the singleton.
    LayerParameter layers;
    QSignalSpy changed(&layers, &LayerParameter::addFileNameChanged);
    layers.initDefaultFileName();
    // The second call finds the name already in place and must not signal again, so the count
    // stays at 1.
    layers.initDefaultFileName();
    // Taken out again before the checks, so that a later test in the same process sees the
    // untranslated name.
    QCoreApplication::removeTranslator(&translator);
    EXPECT_EQ(layers.addFileName(), QStringLiteral("Defalut"));
    EXPECT_EQ(changed.count(), 1);
}
