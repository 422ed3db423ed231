// Ordinate cutting: every galvo block cut once per parameter set of the
// ordinate-cut list, through the scanner driver against the simulated card.

#include "BlockMarkingFixture.h"
#include "CutterRunSupport.h"
#include "VarnokTest.h"

#include "editor/KDrawingView.h"
#include "jobedit/CDataModelManger.h"
#include "motion/MCC_ORV_SCANSDG.h"
#include "motion/TScannerPara.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QVector>
#include <atomic>
#include <memory>
#include <thread>

namespace {

// Index of the tested layer in the 13-entry parameter lists, and the layer of the entities that
// addBlock creates.
constexpr int kCutLayer = 1;

// The set object of a set file: layer 1 at power p (the others at 50), 20 kHz.
QJsonObject setObject(int p)
{
    QJsonArray power, freq;
    for (int i = 0; i < 13; ++i) {
        // The other layers get 50, so reading the wrong index would show as 5.0000 V and not pass
        // unnoticed.
        power.append(i == kCutLayer ? p : 50);
        freq.append(20000);
    }
    return QJsonObject{{"power", power}, {"freq", freq}};
}

QByteArray fileOf(const QJsonObject &root) { return QJsonDocument(root).toJson(); }

void writeSet(const QString &name, int power)
{
    // The set sits under a "layerParameter" key, which the loader insists on: the noSet file
    // further down lacks it and ends the run.
    VarnokTest::writeFile("layerParameter/" + name + ".json", fileOf({{"layerParameter", setObject(power)}}));
}

// The ordinate-cut list of the program's layer parameters, replaced.
void setOrdinateList(const QStringList &names)
{
    LayerParameter *layers = LayerParameter::instance();
    // Removes the first entry until none is left, as the list gets shorter with each step.
    while (!layers->ordinateCutFiles().isEmpty())
        layers->removeOrdinateCutFile(0);
    for (const QString &name : names)
        layers->addOrdinateCutFile(99, name);
}

} // namespace

class CutterOrdinateCut : public BlockMarkingFixture
{
protected:
    void SetUp() override
    {
        BlockMarkingFixture::SetUp();
        fastMotors();
        sim->setTimeScale(0.001);
        sim->setIVariable(30, 1);
        sim->setGalvoDrainRate(1e5);
        CutterRunSupport::configureGalvoRun(10.0);
        // The power in force without a set. No set file has 30 for this layer, so 3.0000 V in the
        // buffer means that no set was loaded.
        setLayer(&LayerParameter::power, &LayerParameter::setPower, 30, kCutLayer);
        setLayer(&LayerParameter::freq, &LayerParameter::setFreq, 20000, kCutLayer);

        TOrvScanPara p;
        p.pMcc = &card;
        p.bPackLines = true;
        p.nCaliFactor = 1000;
        // The driver gets its card and scale before Init, and an assertion stops the set-up if
        // either call fails, so the cutter is never given a driver that did not start.
        ASSERT_TRUE(driver.SetScanPara(p));
        ASSERT_TRUE(driver.Init());
        useScanner(&driver);

        writeSet("a", 20);
        writeSet("b", 40);
        writeSet("c", 60);
        LayerParameter::instance()->setUseOrdinateCut(true);
        setOrdinateList({"a", "b", "c"});
        KDrawingView::instance(); // on this thread, before the run repaints it
        // Cleared last, so the tests see just the traffic of their own run.
        sim->clearLog();
        sim->clearExecutionLog();
    }
    // The run is stopped and waited for before anything it uses is taken away. The scanner goes
    // back to the recorder here because the driver is a member and is destroyed soon after this
    // method.
    void TearDown() override
    {
        cutter.stop();
        cutter.wait();
        useScanner(&recorder);
        CDataModelManger::instance()->clearBlockLists();
        BlockMarkingFixture::TearDown();
    }

    KBlockRecordPtr addBlock(double x) { return CutterRunSupport::addBlock(x, 10, {kCutLayer}); }
    int run() { return CutterRunSupport::run(cutter); }

    // What the galvo buffer ran: per buffered analog power line, the X axis
    // (block centre, mm) it ran at, its text and the lit moves that followed.
    struct Pass
    {
        // Axis counts rounded to whole millimetres at 1000 counts each, so 20000 gives 20.
        int blockX;
        QByteArray power;
        int lit;
    };
    // Walks the execution log in order: an M13D line in buffer 1 opens a pass, and each later G01
    // run with the laser on is counted to the newest pass. Lit moves ahead of the first power line
    // have no pass and are left out.
    QList<Pass> executedPasses() const
    {
        QList<Pass> passes;
        for (const CardSimExecution &e : sim->executionLog()) {
            if (e.buffer != 1)
                continue;
            if (e.line.startsWith("M13D"))
                passes.append({int(std::lround(e.axis1 / 1000.0)), e.line, 0});
            else if (e.line.startsWith("G01") && e.laserOn && !passes.isEmpty())
                ++passes.last().lit;
        }
        return passes;
    }
    // Lists what was sent to the galvo buffer, whereas executedPasses shows what the card ran.
    // Each pass sends an M13D and an M14D line.
    QList<QByteArray> galvoPowerLines() const
    {
        QList<QByteArray> lines;
        for (const QByteArray &line : sim->galvoLines())
            if (line.startsWith("M13D") || line.startsWith("M14D"))
                lines << line;
        return lines;
    }
    QStringList warnings() const
    {
        QStringList texts;
        for (const VarnokTest::LoggedMessage &m : log.messages())
            if (m.type == QtWarningMsg)
                texts << m.text;
        return texts;
    }

    MCC_ORV_SCANSDG driver;
    // Built with the fixture, before SetUp runs, so warnings() also reports anything logged during
    // the set-up.
    VarnokTest::MessageCapture log;
    VarnokTest::ScriptedDialogs dialogs;
};

// The order is all sets on the first block, then all sets on the second. Two blocks and three sets
// make six passes, which are checked in the requests, the buffer, the execution log and the
// signals.
TEST_F(CutterOrdinateCut, EveryBlockIsCutOncePerSet)
{
    const KBlockRecordPtr one = addBlock(20);
    const KBlockRecordPtr two = addBlock(60);
    LayerParameter *layers = LayerParameter::instance();
    QSignalSpy names(layers, &LayerParameter::cutFileNameChanged);
    QSignalSpy indices(layers, &LayerParameter::ordinateCutIndexChanged);
    QStringList seenNames;
    QList<int> seenIndices;
    QObject receiver; // ends both connections with this test: the lambdas hold its locals
    // The direct connection runs the lambda inside the signal, so it reads the name that belongs
    // to this change and not a later one.
    QObject::connect(
        layers, &LayerParameter::cutFileNameChanged, &receiver, [&] { seenNames << layers->cutFileName(); },
        Qt::DirectConnection);
    QObject::connect(
        layers, &LayerParameter::ordinateCutIndexChanged, &receiver,
        [&] { seenIndices << layers->ordinateCutIndex(); }, Qt::DirectConnection);
    QSignalSpy laser(&cutter, &KCutter::setPowerFreq);

    EXPECT_EQ(run(), KCutter::RunCompleted);
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join('\n').toStdString();

    // The pulse set-up and the buffered analog power of each pass, in order.
    QList<QByteArray> spwm;
    for (const QByteArray &r : requests())
        if (r.startsWith("SPWM ") && !r.startsWith("SPWM FPS"))
            spwm << r;
    const QList<QByteArray> sets{"20", "40", "60", "20", "40", "60"};
    QList<QByteArray> expectedSpwm, expectedAnalog, expectedImmediate;
    for (const QByteArray &p : sets) {
        expectedSpwm << "SPWM 20000," + p;
        // The analog value is a tenth of the power, so 40 becomes "4.0000". The integer division
        // is exact because the powers are multiples of ten.
        const QByteArray volts = QByteArray::number(p.toInt() / 10) + ".0000";
        expectedAnalog << "M13D" + volts << "M14D" + volts;
        expectedImmediate << "#3D" + volts;
    }
    EXPECT_EQ(spwm, expectedSpwm);
    EXPECT_EQ(galvoPowerLines(), expectedAnalog);
    // The same layer under the next set sets the laser up again.
    QList<QByteArray> immediate;
    for (const QByteArray &r : requests())
        if (r.startsWith("#3D"))
            immediate << r;
    EXPECT_EQ(immediate, expectedImmediate);
    QList<int> laserPowers;
    // Repeats in a row are folded into one entry, so the check covers the order of the powers and
    // not how often each was signalled.
    for (const QList<QVariant> &args : laser)
        if (laserPowers.isEmpty() || laserPowers.last() != args.at(0).toInt())
            laserPowers << args.at(0).toInt();
    EXPECT_EQ(laserPowers, (QList<int>{20, 40, 60, 20, 40, 60}));

    // The card ran three passes per block, each lighting the line.
    const QList<Pass> passes = executedPasses();
    // An assertion, since the loop uses the pass number to index the expected lines.
    ASSERT_EQ(passes.size(), 6);
    for (int i = 0; i < passes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(passes[i].blockX, i < 3 ? 20 : 60);
        // The expected list holds two lines per pass, M13D first, so entry 2 * i is the M13D line
        // of pass i.
        EXPECT_EQ(passes[i].power, expectedAnalog[2 * i]);
        EXPECT_GE(passes[i].lit, 1);
    }

    EXPECT_EQ(seenNames, (QStringList{"a", "b", "c", "a", "b", "c"}));
    EXPECT_EQ(names.size(), 6);
    // Six passes give five changes: the first set has index 0, which brings no signal. The 0 in
    // the middle is the step from the last set of block one to the first of block two.
    EXPECT_EQ(seenIndices, (QList<int>{1, 2, 0, 1, 2}));
    EXPECT_EQ(indices.size(), 5);
    // The index stays on the last set after the run; it is not put back to 0.
    EXPECT_EQ(layers->ordinateCutIndex(), 2);
    EXPECT_TRUE(one->entities.first()->testFlag(KEntity::CutDone));
    EXPECT_TRUE(two->entities.first()->testFlag(KEntity::CutDone));
}

// Two files named after the set are read in turn: the one in the run folder, then the one in
// layerParameter. A value in both ends up as the set has it, so power is 20 and not 90, while the
// mark speed of 333, which the set lacks, remains.
TEST_F(CutterOrdinateCut, TheJobsOwnCopyIsLoadedBeforeTheSet)
{
    addBlock(20);
    setOrdinateList({"a"});
    // In the run folder: a power the set overrides and a mark speed it leaves.
    QJsonObject own = setObject(90);
    QJsonArray speed;
    for (int i = 0; i < 13; ++i)
        speed.append(333);
    own.insert("markSpeed", speed);
    VarnokTest::writeFile("a.json", fileOf({{"layerParameter", own}}));

    EXPECT_EQ(run(), KCutter::RunCompleted);
    EXPECT_EQ(galvoPowerLines(), (QList<QByteArray>{"M13D2.0000", "M14D2.0000"}));
    EXPECT_EQ(LayerParameter::instance()->markSpeed().value(kCutLayer), 333);
    EXPECT_EQ(LayerParameter::instance()->power().value(kCutLayer), 20);
}

// The list holds a name that would end a run, yet this run completes without a warning, so the
// list is not looked at when the switch is off. The current power of 30 gives 3.0000 V and the
// file name stays as it was.
TEST_F(CutterOrdinateCut, SwitchedOffCutsOnceWithTheCurrentParameters)
{
    addBlock(20);
    LayerParameter *layers = LayerParameter::instance();
    layers->setUseOrdinateCut(false);
    layers->setCutFileName("current");
    setOrdinateList({"a", "../x"});

    EXPECT_EQ(run(), KCutter::RunCompleted);
    EXPECT_EQ(galvoPowerLines(), (QList<QByteArray>{"M13D3.0000", "M14D3.0000"}));
    EXPECT_EQ(layers->cutFileName(), QStringLiteral("current"));
    EXPECT_TRUE(warnings().isEmpty());
}

// All names are checked before the first cut: the valid "a" comes first in the list, yet no buffer
// is opened. Parent paths, blank names and both kinds of slash are refused, with one warning that
// quotes the name.
TEST_F(CutterOrdinateCut, BadSetNamesEndTheRunBeforeAnythingIsMarked)
{
    addBlock(20);
    // Where "../x" would lead.
    VarnokTest::writeFile("x.json", fileOf({{"layerParameter", setObject(90)}}));
    for (const QString &bad : {QStringLiteral("../x"), QStringLiteral(" "), QStringLiteral("sub/x"),
                               QStringLiteral("sub\\x")}) {
        SCOPED_TRACE(bad.toStdString());
        setOrdinateList({"a", bad});
        sim->clearLog();
        log.clear();
        EXPECT_EQ(run(), KCutter::RunFailed);
        EXPECT_EQ(warnings(), QStringList(QStringLiteral("层参数文件名无效：") + bad));
        EXPECT_FALSE(requests().contains("open gmbuf"));
        EXPECT_FALSE(log.contains(QStringLiteral("切割完成")));
        // A power of 90 could come only from the planted x.json, so this shows that the file was
        // not loaded.
        EXPECT_NE(LayerParameter::instance()->power().value(kCutLayer), 90);
    }
}

// Unlike a bad name, an unreadable set is noticed when its turn comes, so the sets before it have
// already been cut. The run then fails without moving on to set "c" or the second block.
TEST_F(CutterOrdinateCut, ASetThatCannotBeReadEndsTheRunBeforeItsLayers)
{
    VarnokTest::writeFile("layerParameter/noSet.json", fileOf({{"power", QJsonArray{1, 2, 3}}}));
    // Cut off in the middle of the object, so the JSON parser itself fails. The noSet file above
    // parses but has no set in it.
    VarnokTest::writeFile("layerParameter/broken.json", "{\"layerParameter\": {");
    const KBlockRecordPtr one = addBlock(20);
    addBlock(60);
    for (const QString &bad : {QStringLiteral("missing"), QStringLiteral("noSet"), QStringLiteral("broken")}) {
        SCOPED_TRACE(bad.toStdString());
        setOrdinateList({"a", bad, "c"});
        // The round before left the flag set, so it is cleared here; otherwise the check below
        // would pass without a cut.
        one->entities.first()->setFlag(KEntity::CutDone, false);
        sim->clearLog();
        sim->clearGalvoLines();
        sim->clearExecutionLog();
        log.clear();
        EXPECT_EQ(run(), KCutter::RunFailed);
        EXPECT_EQ(warnings(), QStringList(QStringLiteral("层参数文件读取失败：") + bad));
        // Set "a" of the first block was cut, nothing after it.
        EXPECT_EQ(galvoPowerLines(), (QList<QByteArray>{"M13D2.0000", "M14D2.0000"}));
        EXPECT_EQ(requests().count("open gmbuf"), 1);
        // The second block lies at 60 mm, or 60000 counts, and the X axis must not be sent there.
        EXPECT_FALSE(requests().contains("#1j=60000.0000"));
        // The flag is set once the first set has been cut, so on its own it does not tell that the
        // whole list was done.
        EXPECT_TRUE(one->entities.first()->testFlag(KEntity::CutDone));
        EXPECT_FALSE(log.contains(QStringLiteral("切割完成")));
    }
}

// One thread switches between two set files while this one copies the power list. Every file holds
// 13 equal values, so a list with two different values or another length counts as torn.
TEST_F(CutterOrdinateCut, ReadersSeeOnlyWholeLists)
{
    // Every layer at one power per set: a copy mixing two sets would show.
    for (const auto &set : {std::make_pair("low", 20), std::make_pair("high", 40)}) {
        QJsonArray power;
        for (int i = 0; i < 13; ++i)
            power.append(set.second);
        VarnokTest::writeFile(QString("layerParameter/%1.json").arg(set.first),
                              fileOf({{"layerParameter", QJsonObject{{"power", power}}}}));
    }
    LayerParameter *layers = LayerParameter::instance();
    // Starts from a uniform list too, so copies taken before the first switch count as whole.
    layers->setPower(QVector<int>(13, 50).toList());
    std::atomic<bool> done{false};
    std::atomic<int> switches{0};
    std::thread cutterThread([&] {
        while (!done) {
            // Odd and even counts alternate the two files, beginning with "low", so each load
            // changes all 13 values.
            layers->setCutFileName(switches % 2 ? "high" : "low");
            EXPECT_TRUE(layers->cutConfigFile());
            ++switches;
        }
    });
    // At least 10 000 copies, and as many as it takes to overlap two switches.
    QElapsedTimer t;
    t.start();
    const int first = switches;
    int torn = 0, copies = 0;
    // The time bound keeps a stalled writer from hanging the test: the loop ends and the two
    // counts checked at the end fail instead.
    while ((copies < 10000 || switches < first + 2) && t.elapsed() < kHangBoundMs) {
        const QList<int> power = layers->power();
        // The size is tested first, so first() is not called on an empty list.
        const bool whole = power.size() == 13 && power.count(power.first()) == 13;
        torn += whole ? 0 : 1;
        ++copies;
    }
    done = true;
    // The thread works on these locals by reference, so it has to finish before they go out of
    // scope.
    cutterThread.join();
    EXPECT_EQ(torn, 0);
    EXPECT_GE(copies, 10000);
    EXPECT_GE(switches.load(), first + 2);
}
