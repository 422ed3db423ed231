// The scanner's life against the simulated card: correction tables sent for
// the heads in force, the scan record from the galvo settings, start-up and
// shutdown.

#include "CardFixture.h"
#include "VarnokTest.h"

#include "common/KDailyLog.h"
#include "common/ProgramFolder.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/GalvoSettingParameter.h"
#include "motion/CGalvoCorTable.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIScanner.h"
#include "motion/MCC_ORV_SCANSDG.h"
#include "motion/ScannerLifecycle.h"
#include "motion/TScannerPara.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

namespace {

// The same text has to appear in the message log, in a warning dialog and in the daily warning
// file, so the tests compare all three with this constant.
const QString loadFailure = QStringLiteral("振镜校正文件加载失败！");

// The driver in use, keeping the last record it was given.
class RecordingScanner : public MCC_ORV_SCANSDG
{
public:
    // The driver judges the record first, and a copy is kept only if it accepts. The dereferenced
    // cast relies on the driver refusing anything that is not a TOrvScanPara; a base record
    // getting through would make it a null dereference.
    bool SetScanPara(const TScannerPara &para) override
    {
        const bool ok = MCC_ORV_SCANSDG::SetScanPara(para);
        if (ok)
            record = *dynamic_cast<const TOrvScanPara *>(&para);
        // Refused records count too, so this is the number of calls, not of records in force.
        ++calls;
        return ok;
    }
    TOrvScanPara record;
    int calls = 0;
};

// A file that cannot be opened reads as empty, so a before and after comparison also holds for a
// file that does not exist in either state.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString appFile(const QString &name)
{
    return programFolder() + QLatin1Char('/') + name;
}

// The text the card should receive for a 3 by 3 table without any correction. The head number goes
// into the header, and lines end in CR LF. The terminating zero byte is not included; callers
// append it because the download carries it.
QByteArray identityCardText(int head, const char *range)
{
    return "T:D2," + QByteArray::number(head) + ",3,3," + range
        + "\r\n[X]\r\n0,0,0\r\n0,0,0\r\n0,0,0\r\n[Y]\r\n0,0,0\r\n0,0,0\r\n0,0,0\r\n";
}

// Answers -1 for a request that was not sent, which the order checks turn into a failure because
// they ask for a position greater than -1.
int indexOf(const QList<QByteArray> &log, const QByteArray &request, int from = 0)
{
    return log.indexOf(request, from);
}

} // namespace

class ScannerLifecycle : public CardFixture
{
protected:
    void SetUp() override
    {
        CardFixture::SetUp();
        ASSERT_TRUE(open());
        // The writer captures this fixture, so TearDown has to put the previous one back before
        // the fixture is destroyed.
        previousDailyWriter = KDailyLog::setWarningWriter([this](const QString &text) {
            dailyWarnings << text;
            return true;
        });
        CMotionControlManager::instance()->setCard(&card);
        // Both heads start on the same table file; tests that need a different one for a head
        // change it themselves.
        galvo->setOwnFile(appFile("StdCor.txt"));
        galvo->setOwnFile2(appFile("StdCor.txt"));
        // With a field of 100 mm this gives 100 × 655.35 = 65535 counts, the width and height in
        // the expected card header.
        galvo->setCalibFactor(655.35);
        // Mode 0 drives one head, so one table is sent; modes 2 and 4 send two.
        hardware->setAxisCtrlMode(0);
    }
    // The scanner goes while the card is still registered with the manager and open, since its
    // sender uses the card.
    void TearDown() override
    {
        KDailyLog::setWarningWriter(previousDailyWriter);
        delete scanner;
        CMotionControlManager::instance()->setCard(nullptr);
        CardFixture::TearDown();
    }
    int downloads() const { return sim->downloadCount(); }

    // The lines handed to the daily warning file.
    QStringList dailyWarnings;
    KDailyLog::Writer previousDailyWriter;

    GalvoSettingParameter *galvo = GalvoSettingParameter::instance();
    CHardwareConfig *hardware = CHardwareConfig::instance();
    // This and the next pointer name one object: this one reads what was recorded, the other is
    // handed to functions that take a HIScanner pointer by address. The declaration order matters,
    // because the second is initialised from the first, and TearDown deletes the object once.
    RecordingScanner *recording = new RecordingScanner;
    HIScanner *scanner = recording;
    VarnokTest::ScriptedDialogs dialogs;
    VarnokTest::MessageCapture log;
};

TEST_F(ScannerLifecycle, CorrectionTableReachesTheCardAsText)
{
    ASSERT_TRUE(CGalvoCorTable::initStdCorFile(100, 655.35));
    ASSERT_TRUE(CGalvoCorTable::loadCorTableToCard(1));
    EXPECT_EQ(sim->lastDownload(), identityCardText(1, "-32767,-32767,65535,65535") + '\0');
    // The table goes out straight from memory, so no intermediate file may be left in the program
    // folder.
    EXPECT_FALSE(QFile::exists(appFile("CorTable.txt")));
    EXPECT_EQ(downloads(), 1);

    // Head 2 sends its own table in force.
    QFile::copy(appFile("StdCor.txt"), appFile("Head2.txt"));
    // A bare file name is looked up in the program folder, as the full path checked below shows.
    galvo->setOwnFile2(QStringLiteral("Head2.txt"));
    ASSERT_TRUE(CGalvoCorTable::loadCorTableToCard(2));
    EXPECT_EQ(sim->lastDownload(), identityCardText(2, "-32767,-32767,65535,65535") + '\0');
    EXPECT_EQ(CGalvoCorTable::instance()->filePath, appFile("Head2.txt"));
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_FALSE(log.contains(loadFailure));
}

// Each case starts from the good table and breaks one thing. Whatever the cause, the load answers
// false, the download count stays put and one warning reaches the log and the user.
TEST_F(ScannerLifecycle, CorrectionFailuresAreReportedAndSendNothing)
{
    ASSERT_TRUE(CGalvoCorTable::initStdCorFile(100, 655.35));
    const struct
    {
        const char *name;
        std::function<void()> prepare;
        int downloads;
    } cases[] = {
        {"the card refuses the download",
         [this] { sim->addFault(CardSimFault::answer("!D", "[ERR]")); },
         0},
        {"a damaged header",
         [this] {
             QFile f(appFile("Broken.txt"));
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("0,0,0,0\n");
             f.close();
             galvo->setOwnFile(QStringLiteral("Broken.txt"));
         },
         0},
        {"a missing file", [this] { galvo->setOwnFile(appFile("Missing.txt")); }, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        galvo->setOwnFile(appFile("StdCor.txt"));
        c.prepare();
        // Read after the preparation, so the damaged content itself is the baseline. In the first
        // case the file does not exist yet and both reads are empty.
        const QByteArray before = readAll(appFile("Broken.txt"));
        const int count = downloads();
        log.clear();
        // The log is emptied for each case but the dialogs pile up, so new boxes are counted from
        // here.
        const int boxes = dialogs.messages().size();
        EXPECT_FALSE(CGalvoCorTable::loadCorTableToCard(1));
        EXPECT_EQ(downloads(), count + c.downloads);
        EXPECT_FALSE(QFile::exists(appFile("CorTable.txt")));
        EXPECT_EQ(readAll(appFile("Broken.txt")), before); // never repaired over
        EXPECT_EQ(log.count(loadFailure), 1);
        ASSERT_EQ(dialogs.messages().size(), boxes + 1);
        EXPECT_EQ(dialogs.messages().last().text, loadFailure);
        EXPECT_EQ(dialogs.messages().last().icon, QMessageBox::Warning);
    }
    // One line for each of the three cases, as this list is not emptied between them.
    EXPECT_EQ(dailyWarnings.count(loadFailure), 3);
}

TEST_F(ScannerLifecycle, ScanRecordFromTheSettings)
{
    ASSERT_TRUE(CGalvoCorTable::initStdCorFile(100, 655.35));
    galvo->setJumpSpeed(2000);
    // Delays are 16-bit in the record: 40000 is cut to 32767 and -40000 to -32768, each with one
    // log line naming the setting. The -50 below fits and passes without a message.
    galvo->setPolygonDelay(40000);
    galvo->setJumpDelay(-40000);
    galvo->setLaserOnDelay(-50);
    galvo->setMarkDelay(120);
    galvo->setLinearTransM11(0.5);
    galvo->setLinearTransM22(-1);
    galvo->setLinearTransXO(1.25);
    galvo->setLinearTransYO(-2.5);
    hardware->setGalvoType(1);
    hardware->setUseDoubleLaser(true);

    setScannerPara(&scanner);
    const TOrvScanPara &p = recording->record;
    EXPECT_EQ(recording->calls, 1);
    // 2000 × 655.35 / 1000 = 1310.7, the speed turned into counts.
    EXPECT_DOUBLE_EQ(p.fJumpSpeed, 2000 * 655.35 / 1000);
    EXPECT_EQ(p.nPolygonDelay, 32767);
    EXPECT_EQ(p.nJumpDelay, -32768);
    EXPECT_EQ(p.nLaserOnDelay, -50);
    EXPECT_EQ(p.nMarkDelay, 120);
    EXPECT_EQ(log.count(QStringLiteral("polygonDelay")), 1);
    EXPECT_EQ(log.count(QStringLiteral("jumpDelay")), 1);
    EXPECT_FALSE(log.contains(QStringLiteral("laserOnDelay")));
    EXPECT_TRUE(p.b20BitCoord);
    EXPECT_EQ(p.fLinearTransM11, 0.5);
    EXPECT_EQ(p.fLinearTransM22, -1);
    EXPECT_EQ(p.fLinearTransXO, 1.25);
    EXPECT_EQ(p.fLinearTransYO, -2.5);
    // The first head's 0.5 must not spill over into the second head's matrix, which keeps its 1.
    EXPECT_EQ(p.f2LinearTransM11, 1);
    EXPECT_EQ(p.nCaliFactor, 655);
    EXPECT_EQ(p.nCornerLimit, 0);
    EXPECT_TRUE(p.bPackLines);
    EXPECT_TRUE(p.bDualLaser);
    EXPECT_EQ(p.pMcc, &card);
    EXPECT_EQ(p.nCardNo, 1);

    EXPECT_EQ(downloads(), 1);
    EXPECT_EQ(sim->lastDownload(), identityCardText(1, "-32767,-32767,65535,65535") + '\0');
    // Fetches the requests anew on each call, so after clearLog it sees only what the latest
    // setScannerPara sent. An empty answer means that head got no correction line.
    const auto correction = [&](const char *head) {
        for (const QByteArray &r : requests()) {
            if (r.startsWith(QByteArray("SGCP ") + head + ' '))
                return r;
        }
        return QByteArray();
    };
    // With the direction switches.
    EXPECT_TRUE(correction("1").contains(" SWT")) << correction("1").constData();
    EXPECT_TRUE(correction("2").isEmpty());

    // Two heads: both tables and both correction lines.
    for (int mode : {2, 4}) {
        SCOPED_TRACE(mode);
        hardware->setAxisCtrlMode(mode);
        sim->clearLog();
        // Counted from here because the single-head call above has already made a download. Head 2
        // comes last, so the last download carries its number.
        const int before = downloads();
        setScannerPara(&scanner);
        EXPECT_EQ(downloads(), before + 2);
        EXPECT_TRUE(sim->lastDownload().startsWith("T:D2,2,3,3,"));
        EXPECT_FALSE(correction("1").isEmpty());
        EXPECT_FALSE(correction("2").isEmpty());
    }

    // A record of another type is refused and the old one stays.
    TOrvScanPara other;
    // The recorder copies accepted records only, so the old factor of 655 shows that the refusal
    // left it alone.
    other.nType = 1;
    EXPECT_FALSE(scanner->SetScanPara(other));
    EXPECT_EQ(recording->record.nCaliFactor, 655);
}

TEST_F(ScannerLifecycle, FirstStartOnAnEmptyFolder)
{
    ASSERT_FALSE(QFile::exists(appFile("StdCor.txt")));
    sim->setIVariable(30, 1);
    // The calibrated field of the program's galvo calibration.
    GalvoSettingParameter::setCalibratedFieldSizeSource([] { return 80.0; });
    galvo->setCalibFactor(1000.5);
    galvo->setMaxBlockWidth(60);
    galvo->setMaxBlockHeight(70.5);
    // One name is relative and one absolute, to show that start-up rewrites only the relative one
    // and signals only that change. The spies are created after these calls so that they count
    // start-up alone.
    galvo->setOwnFile(QStringLiteral("StdCor.txt"));
    galvo->setOwnFile2(VarnokTest::workDir() + "/StdCor.txt");
    QSignalSpy changed(galvo, &GalvoSettingParameter::ownFileChanged);
    QSignalSpy changed2(galvo, &GalvoSettingParameter::ownFile2Changed);

    initScanner(&scanner);
    EXPECT_FALSE(log.contains(loadFailure));
    EXPECT_TRUE(dialogs.messages().isEmpty());
    const QList<QByteArray> sent = requests();
    for (const char *setup : {"&2", "i902=4", "i1002=5", "&3", "i1102=4", "i1202=5", "i30", "SPWM MODE"})
        EXPECT_TRUE(sent.contains(setup)) << setup;

    // The header holds the calibrated size of 80, the factor and the 3 by 3 grid; the first row
    // spans half the size each way, -40 to 40.
    EXPECT_TRUE(readAll(appFile("StdCor.txt")).startsWith("80,1000.5,3,3\n1,-40.000,40.000,-40.000,40.000\n"));
    EXPECT_EQ(galvo->ownFile(), appFile("StdCor.txt"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(galvo->ownFile2(), VarnokTest::workDir() + "/StdCor.txt");
    EXPECT_EQ(changed2.count(), 0);

    // Half the larger block, in counts: 35.25 × 1000.5 = 35267.6.
    int at = -1;
    // Motors 9 to 12 are checked in order, each with its lower limit before its upper one.
    // Carrying the last position in at makes a limit that was not sent (-1) or sent out of turn
    // fail.
    for (int motor = 9; motor <= 12; ++motor) {
        const int low = indexOf(sent, QByteArray("I") + QByteArray::number(motor) + "13=-35267");
        const int high = indexOf(sent, QByteArray("I") + QByteArray::number(motor) + "14=35267");
        EXPECT_GT(low, at) << motor;
        EXPECT_GT(high, low) << motor;
        at = high;
    }
    // The source is set through a static function and would otherwise still answer 80 in later
    // tests.
    GalvoSettingParameter::setCalibratedFieldSizeSource(nullptr);
}

TEST_F(ScannerLifecycle, ShutdownClearsTheSoftLimitsFirst)
{
    ASSERT_TRUE(CGalvoCorTable::initStdCorFile(100, 1000));
    sim->setIVariable(30, 1);
    initScanner(&scanner);
    // Drops the start-up requests, so the positions compared below count from the first request of
    // the shutdown.
    sim->clearLog();

    closeScanner(&scanner);
    const QList<QByteArray> sent = requests();
    const QList<QByteArray> limits = {"I913=0", "I914=0", "I1013=0", "I1014=0",
                                      "I1113=0", "I1114=0", "I1213=0", "I1214=0"};
    EXPECT_EQ(sent.mid(0, 8), limits);
    // After the eight limits the laser-off pair is expected twice and nothing else, so an extra
    // request fails as well.
    EXPECT_EQ(sent.mid(8), QList<QByteArray>({"M43=0", "SPWM CLOSE", "M43=0", "SPWM CLOSE"}));
}
