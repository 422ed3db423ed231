// The saved user process configuration: its properties, the rounding before
// every JSON object, the copy from the manager with its mirrors and refresh,
// the store writes and their boxes, the job-file offsets, the recent-file
// count, the lead slot and the no-auto-location switch.

#include "layers/CUserParaConfig.h"

#include "documents/JobFile.h"
#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "editor/KDrawingView.h"
#include "editor/KModifyEntityCommand.h"
#include "entities/KEntityCircle.h"
#include "machineparams/CGlobalParaManager.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/CUserParaManager.h"
#include "machineparams/VarnokFile.h"
#include "settings/KUserSetting.h"

#include "NumericLocale.h"
#include "VarnokTest.h"
#include "tests/layers/PropertySnapshot.h"
#include "tests/machineparams/ParamTestSupport.h"

#include <QDir>
#include <QFile>
#include <QMetaProperty>
#include <QProcess>
#include <QSignalSpy>
#include <QUndoStack>

#include <clocale>
#include <gtest/gtest.h>

namespace {

// One line per property, in declaration order: name, type, default. A property that is added,
// moved or given another default has to be changed here as well. Of the 66 names, isSave and
// recentFileCount stay out of the refresh, and those two and the two allowances stay out of the
// store.
const char *const kProperties = R"(
dataZero int 3
startFinisReturnHome bool true
autoSplitBlock bool false
machinedHoleNumb bool true
machinedLen bool false
dataProcessing bool true
checkProcessFinishHome bool true
eraseRepeatLine bool true
joinDrill bool true
dataCompare bool true
optimizeVerts bool false
splineToPolyline bool false
optimIgnoreLayer bool false
pointEqualTol double 0.0075
splineToPolylineTol double 0.001
dataJoinOffset double 0.02
inPlaceTol double 0.01
useDebugLog int 2
isSave bool false
blockWidth double 40
blockHeight double 40
blockOverlap double 0.02
cutOrder int 0
layerSortType int 0
topMargin double 2
bottomMargin double 2
leftMargin double 2
rightMargin double 2
adjustData bool true
leftAndRightOffset double 4.99
topAndBottomOffset double 4.99
focusOffset double 0
recentFileCount int 0
layerRelation int 0
useAutoProcess bool false
language int 1
visibleStartPoint bool false
visibleArrow bool false
visiblePropertyList bool false
cutCount int 0
offsetX double 0
offsetY double 0
offsetX2 double 0
offsetY2 double 0
useOffset bool false
useOffset2 bool false
reduceExpandX double 0
reduceExpandY double 0
useReduceExpand bool false
offsetX3 double 0
offsetY3 double 0
offsetX4 double 0
offsetY4 double 0
useOffset3 bool false
useOffset4 bool false
reduceExpandX2 double 0
reduceExpandY2 double 0
useReduceExpand2 bool false
rotateAngle double 0
rotateAngle2 double 0
rotateAngle3 double 0
rotateAngle4 double 0
useRotate bool false
useRotate2 bool false
useRotate3 bool false
useRotate4 bool false
)";

// The 26 keys a job file carries, in declaration order. QJsonObject hands its keys back sorted, so
// a comparison with them needs a sorted copy of this list.
const QStringList kOffsetKeys = QStringLiteral(
    "offsetX offsetY offsetX2 offsetY2 useOffset useOffset2 reduceExpandX reduceExpandY useReduceExpand offsetX3 "
    "offsetY3 offsetX4 offsetY4 useOffset3 useOffset4 reduceExpandX2 reduceExpandY2 useReduceExpand2 rotateAngle "
    "rotateAngle2 rotateAngle3 rotateAngle4 useRotate useRotate2 useRotate3 useRotate4").split(' ');

QJsonObject storedUserGroup()
{
    // Reads the store again on each call, so the tests compare what was written and not what the
    // objects hold in memory. A missing group comes back as an empty object.
    return ParamTest::storedTable(VarnokFile::tableName(2)).value(QStringLiteral("userParaConfig")).toObject();
}

// Runs the sqlite3 program on the store of the working folder.
void sqlite(const QString &statement)
{
    // The database name is relative, so the statement reaches the store in the current working
    // folder. A failed ASSERT leaves this helper but not the test that called it.
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("VarnokCut.db"), statement});
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

} // namespace

TEST(CUserParaConfig, PropertiesInDeclaredOrderWithTheirDefaults)
{
    // A newly built object is used in place of instance(), so values that were set on the shared
    // one cannot pass for defaults.
    ParamTest::expectPropertyTable(CUserParaConfig(), QString::fromLatin1(kProperties));
}

// Five decimals for tolerances and offsets, three for sizes; a value already
// short enough stays put without a signal, whatever the numeric locale.
TEST(CUserParaConfig, RoundingTable)
{
    // The emitted column is the number of notify signals roundValues may send for that property: 1
    // where the value moves, 0 where it is already short enough or is an integer. inPlaceTol is a
    // tolerance that is cut to three decimals like the sizes, so 0.01249 becomes 0.012 and not
    // 0.01249.
    const struct {
        const char *name;
        QVariant value;
        QVariant rounded;
        int emitted;
    } rows[] = {
        {"offsetX", 0.123456789, 0.12346, 1},
        {"blockWidth", 40.0004, 40.0, 1},
        {"pointEqualTol", 0.0075, 0.0075, 0},
        {"cutCount", 7, 7, 0},
        {"inPlaceTol", 0.01249, 0.012, 1},
        {"dataJoinOffset", 0.0200049, 0.02, 1},
        {"rotateAngle4", -359.999996, -360.0, 1},
        {"focusOffset", 1.2345, 1.234, 1}, // 1.2345 is stored just below the half
    };
    // The German locale writes a decimal comma. Rounding that went through locale-dependent C text
    // conversion would stop at the point or the comma and lose the fraction, which the "C" locale
    // alone would not show.
    for (const char *locale : {"C", "de_DE.UTF-8"}) {
        NumericLocale numeric(locale);
        ASSERT_TRUE(numeric.active()) << locale;
        for (const auto &row : rows) {
            CUserParaConfig config;
            ASSERT_TRUE(config.setProperty(row.name, row.value));
            // The notify signal is looked up by property name so that one loop serves the whole
            // table. The spy is created after setProperty, which keeps the signal of the test's
            // own write out of the count.
            const QMetaProperty p =
                config.metaObject()->property(config.metaObject()->indexOfProperty(row.name));
            QSignalSpy spy(&config, p.notifySignal());
            config.roundValues();
            EXPECT_EQ(config.property(row.name), row.rounded) << row.name << " " << locale;
            EXPECT_EQ(spy.count(), row.emitted) << row.name << " " << locale;
        }
    }
}

TEST(CUserParaConfig, RoundingRunsInTheTablesOrderAndTakesTheManagersLanguage)
{
    CUserParaConfig config;
    const QStringList order = QStringLiteral(
        "dataJoinOffset splineToPolylineTol pointEqualTol blockWidth blockHeight blockOverlap topMargin "
        "bottomMargin leftMargin rightMargin focusOffset inPlaceTol offsetX offsetY offsetX2 offsetY2 reduceExpandX "
        "reduceExpandY offsetX3 offsetY3 offsetX4 offsetY4 reduceExpandX2 reduceExpandY2 rotateAngle rotateAngle2 "
        "rotateAngle3 rotateAngle4").split(' ');
    // The added 0.1234567 has more digits than either precision keeps, so each of the 28 listed
    // properties must change when rounded and therefore signal. blockWidth goes from 40.1234567 to
    // 40.123, and offsetX from 0.1234567 to 0.12346.
    for (const QString &name : order)
        config.setProperty(name.toLatin1(), config.property(name.toLatin1()).toDouble() + 0.1234567);
    // The language of a new configuration is 1, so 0 in the manager makes the takeover visible as
    // a signal of its own.
    CUserParaManager::instance()->setLanguage(0);

    ParamTest::SignalOrder emitted(&config);
    const QJsonObject group = config.toJson();
    // toJson rounds first and fetches the language last, so "language" closes the list. Both steps
    // change the object itself, not just the JSON it returns.
    EXPECT_EQ(emitted.names, order + QStringList{"language"});
    EXPECT_EQ(group.value("language").toInt(), 0);
    EXPECT_EQ(config.language(), 0);
    EXPECT_EQ(group.value("offsetX").toDouble(), 0.12346);
    EXPECT_EQ(group.value("blockWidth").toDouble(), 40.123);
}

TEST(CUserParaConfig, StoredGroupHoldsTheSixtyTwoKeysAsTyped)
{
    ParamTest::createStore();
    CUserParaManager *manager = CUserParaManager::instance();
    // Whole numbers in doubles would read back as ints: give each a fraction.
    const QMetaObject *mo = manager->metaObject();
    // propertyOffset skips the properties inherited from base classes. The added 0.25 survives
    // rounding to three as well as to five decimals, so a stored double keeps its fraction and is
    // reported as "float".
    for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i)
        if (mo->property(i).userType() == QMetaType::Double)
            mo->property(i).write(manager, 0.25 + i);
    CUserParaConfig *config = CUserParaConfig::instance();
    // The values were written to the manager only; saveSetup brings them into the configuration
    // and on into the store.
    config->saveSetup();

    const QJsonObject types = ParamTest::storedTypes(VarnokFile::tableName(2), QStringLiteral("userParaConfig"));
    EXPECT_EQ(types.size(), 62);
    const QMetaObject *cmo = config->metaObject();
    for (int i = cmo->propertyOffset(); i < cmo->propertyCount(); ++i) {
        const QMetaProperty p = cmo->property(i);
        const QString name = QString::fromLatin1(p.name());
        // These four of the 66 properties are left out of the stored group, which gives the 62
        // keys counted above. A new property that is not to be stored has to be added here, and
        // one that is stored raises the count.
        if (name == "isSave" || name == "recentFileCount" || name == "leftAndRightOffset"
            || name == "topAndBottomOffset") {
            EXPECT_FALSE(types.contains(name)) << p.name();
            continue;
        }
        // Whatever is neither bool nor int is a double in this class, and the store's type listing
        // calls that "float".
        const char *expected = p.userType() == QMetaType::Bool ? "bool"
                               : p.userType() == QMetaType::Int ? "int"
                                                                : "float";
        EXPECT_EQ(types.value(name).toString(), QString::fromLatin1(expected)) << p.name();
    }

    const QJsonObject offsets = config->offsetsToJson();
    EXPECT_EQ(offsets.keys().size(), 26);
    // The constant itself stays in declaration order; only the copy is sorted to match the order
    // of QJsonObject::keys.
    QStringList sorted = kOffsetKeys;
    sorted.sort();
    EXPECT_EQ(offsets.keys(), sorted);
}

namespace {

// Records the names of the notify signals in the order they arrive.
class SignalOrder : public QObject
{
    Q_OBJECT
public:
    // Connects the notify signal of each property the source's own class declares to the one slot
    // record(). Recording starts here, so the object has to be created just before the call under
    // test. As a Q_OBJECT class inside a .cpp file it needs the .moc include at the end of the
    // file.
    explicit SignalOrder(QObject *source)
    {
        const QMetaObject *mo = source->metaObject();
        // The signals are known only at run time, so connect takes the slot as a QMetaMethod too.
        // record() has to stay a declared slot for indexOfSlot to find it.
        const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("record()"));
        for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i)
            connect(source, mo->property(i).notifySignal(), this, slot);
    }
    QStringList names;
public slots:
    void record()
    {
        // sender() and senderSignalIndex() are valid only while a slot runs for a signal, so
        // record() cannot be called directly. The property name is the signal name without its
        // last seven characters: offsetXChanged gives offsetX. A notify signal with another ending
        // would be cut wrongly.
        QString name = QString::fromLatin1(sender()->metaObject()->method(senderSignalIndex()).name());
        name.chop(int(qstrlen("Changed")));
        names << name;
    }
};

} // namespace

TEST(CUserParaConfig, CopyMirrorsIntoTheEditorAndRefreshesInOrder)
{
    CUserParaManager *manager = CUserParaManager::instance();
    CUserParaConfig *config = CUserParaConfig::instance();
    KUserSetting *user = KUserSetting::instance();
    // Each of these four manager values has a counterpart in the editor: eraseRepeatLine in
    // autoDropOverlap, dataJoinOffset in joinTol, splineToPolylineTol under the same name, and
    // visibleArrow in the drawing view.
    manager->setEraseRepeatLine(false);
    manager->setDataJoinOffset(0.05);
    manager->setSplineToPolylineTol(0.002);
    manager->setVisibleArrow(true);
    // Both switches start on, so finding them off afterwards proves that the copy wrote them.
    user->setAutoDropTiny(true);
    user->setAutoDropOverlap(true);
    QSignalSpy dropOverlap(user, &KUserSetting::autoDropOverlapChanged);
    QSignalSpy joinTol(user, &KUserSetting::joinTolChanged);

    SettingsTest::NotifyCounter counter(config);
    config->syncFromParaManager();
    EXPECT_FALSE(config->eraseRepeatLine());
    EXPECT_FALSE(user->autoDropOverlap());
    EXPECT_EQ(dropOverlap.count(), 1);
    EXPECT_EQ(user->joinTol(), 0.05);
    EXPECT_EQ(joinTol.count(), 1);
    EXPECT_EQ(user->splineToPolylineTol(), 0.002);
    EXPECT_FALSE(user->autoDropTiny());
    EXPECT_TRUE(KDrawingView::instance()->arrowVisible());
    EXPECT_FALSE(KDrawingView::instance()->startPointVisible());
    // A changed property signals twice, once when the new value is set and once in the refresh
    // that follows. The unchanged dataZero signals in the refresh alone, and isSave takes no part
    // in it.
    EXPECT_EQ(counter.count("eraseRepeatLine"), 2);
    EXPECT_EQ(counter.count("dataZero"), 1);
    EXPECT_EQ(counter.count("isSave"), 0);

    // An identical copy still emits the 64 once each, in the refresh order;
    // the user setting hears nothing new.
    SignalOrder order(config);
    config->syncFromParaManager();
    // The refresh has an order of its own, unlike the declaration order: useDebugLog, for one,
    // comes before the tolerances. Anything listening to several of these properties sees them
    // arrive in this sequence.
    const QStringList expected = QStringLiteral(
        "dataZero startFinisReturnHome autoSplitBlock machinedHoleNumb machinedLen dataProcessing "
        "checkProcessFinishHome eraseRepeatLine joinDrill dataCompare optimizeVerts splineToPolyline "
        "optimIgnoreLayer useDebugLog dataJoinOffset pointEqualTol splineToPolylineTol blockWidth blockHeight "
        "blockOverlap topMargin bottomMargin leftMargin rightMargin focusOffset layerRelation cutOrder "
        "useAutoProcess layerSortType topAndBottomOffset leftAndRightOffset adjustData language inPlaceTol "
        "visibleStartPoint visibleArrow visiblePropertyList cutCount offsetX offsetY offsetX2 offsetY2 useOffset "
        "useOffset2 reduceExpandX reduceExpandY useReduceExpand offsetX3 offsetY3 offsetX4 offsetY4 useOffset3 "
        "useOffset4 reduceExpandX2 reduceExpandY2 useReduceExpand2 rotateAngle rotateAngle2 rotateAngle3 "
        "rotateAngle4 useRotate useRotate2 useRotate3 useRotate4").split(' ');
    EXPECT_EQ(order.names, expected);
    // The count is still the 1 from the first copy, since the mirrored setting already held the
    // value.
    EXPECT_EQ(dropOverlap.count(), 1);
    EXPECT_EQ(config->leftAndRightOffset(), 2.48) << "the allowances follow the manager";
}

TEST(CUserParaConfig, SaveSetupAnnouncesOnlyWhatWasStored)
{
    ParamTest::createStore();
    CUserParaConfig *config = CUserParaConfig::instance();
    const QString success = QStringLiteral("用户配置参数保存成功");
    // The change is made in the manager alone; that 7 reaches the store below shows saveSetup
    // takes its values from there.
    CUserParaManager::instance()->setCutCount(7);

    {
        VarnokTest::ScriptedDialogs dialogs;
        VarnokTest::MessageCapture log;
        // With isSave unset the values are stored silently, with neither a box nor a log line.
        config->saveSetup();
        EXPECT_TRUE(dialogs.messages().isEmpty());
        EXPECT_EQ(log.count(success), 0);
        EXPECT_EQ(storedUserGroup().value("cutCount").toInt(), 7);
    }
    {
        VarnokTest::ScriptedDialogs dialogs;
        VarnokTest::MessageCapture log;
        // isSave asks for the next save to be announced. A successful save shows the box, writes
        // the log line and clears the flag, so a later save is silent again.
        config->setIsSave(true);
        config->saveSetup();
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("保存成功"));
        EXPECT_EQ(dialogs.messages().at(0).timeoutMs, 1200);
        EXPECT_EQ(log.count(success), 1);
        EXPECT_FALSE(config->isSave());
    }

    // Without its table the next write must fail. This comes last because the cases before it need
    // a working store.
    sqlite(QStringLiteral("DROP TABLE %1").arg(VarnokFile::tableName(2)));
    {
        VarnokTest::ScriptedDialogs dialogs;
        VarnokTest::MessageCapture log;
        config->setIsSave(true);
        config->saveSetup();
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("参数保存失败！"));
        EXPECT_EQ(log.count(success), 0);
        // A failed save keeps the flag set, so the request to announce is still pending for the
        // next attempt.
        EXPECT_TRUE(config->isSave());
    }
}

// A job carries the offsets; opening one brings back exactly the keys it
// holds, stored without a box.
TEST(CUserParaConfig, JobFileOffsetsRoundTrip)
{
    ParamTest::createStore();
    CUserParaConfig *config = CUserParaConfig::instance();
    CUserParaManager *manager = CUserParaManager::instance();
    manager->setOffsetY(1.25);
    manager->setUseOffset(true);
    // Brings the manager's offsets into the configuration, which is where saveJobOffsets and
    // offsetsToJson read them.
    config->saveSetup();

    KDocumentManager::instance()->addEntity(KEntityHandle(new KEntityCircle(0, 0, 5, 0, false)));
    const QString path = QDir::current().absoluteFilePath(QStringLiteral("job.vkc"));
    ASSERT_TRUE(saveJobFile(path));
    // The order matters: saveJobFile writes the file without the offsets, as the end of this test
    // relies on, and saveJobOffsets then adds them as the member overallOffset. Saving the job
    // again afterwards loses them.
    ASSERT_TRUE(config->saveJobOffsets(path));
    // Decodes the file from disk on each call. The checks inside are EXPECT because an ASSERT
    // needs a function that returns nothing, and this lambda returns the job.
    const auto readJob = [&] {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QJsonObject job;
        EXPECT_TRUE(decodeJobFile(file.readAll(), job));
        return job;
    };
    const QJsonObject saved = readJob().value(QStringLiteral("overallOffset")).toObject();
    EXPECT_EQ(saved, config->offsetsToJson());
    EXPECT_EQ(saved.value("offsetY").toDouble(), 1.25);

    // The full set of 26 offsets is replaced by two keys. The other 24, offsetY with its 1.25
    // among them, must then keep their present values instead of falling back to defaults.
    ASSERT_TRUE(setJobFileMember(path, QStringLiteral("overallOffset"),
                                 QJsonObject{{"offsetX", 3.5}, {"useRotate", true}}));
    config->setIsSave(true); // a pending dialog save must not be announced by the job
    // Taken after isSave is set, so the flag being cleared by the load shows up among the changed
    // names.
    const QVariantMap before = PropertySnapshot::take(*config);
    VarnokTest::ScriptedDialogs dialogs;
    VarnokTest::MessageCapture log;
    EXPECT_TRUE(config->loadJobOffsets(readJob()));
    EXPECT_EQ(PropertySnapshot::changed(before, PropertySnapshot::take(*config)),
              (QStringList{"isSave", "offsetX", "useRotate"}));
    EXPECT_EQ(config->offsetX(), 3.5);
    EXPECT_TRUE(config->useRotate());
    EXPECT_FALSE(config->isSave());
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_EQ(log.count(QStringLiteral("用户配置参数保存成功")), 0);
    const QJsonObject stored = storedUserGroup();
    EXPECT_EQ(stored.value("offsetX").toDouble(), 3.5);
    EXPECT_TRUE(stored.value("useRotate").toBool());
    // The store gets the whole group again, so a key the job did not hold is stored with the value
    // it already had.
    EXPECT_EQ(stored.value("offsetY").toDouble(), 1.25);

    // A job without the member leaves everything, the store included.
    ASSERT_TRUE(saveJobFile(path));
    const QVariantMap kept = PropertySnapshot::take(*config);
    // The false result tells the caller that the job held no offsets. Neither the properties nor
    // the stored group may move in that case.
    EXPECT_FALSE(config->loadJobOffsets(readJob()));
    EXPECT_EQ(PropertySnapshot::take(*config), kept);
    EXPECT_EQ(storedUserGroup(), stored);
}

TEST(CUserParaConfig, RecentFileCountFollowsTheList)
{
    CUserParaConfig *config = CUserParaConfig::instance();
    QSignalSpy spy(config, &CUserParaConfig::recentFileCountChanged);
    EXPECT_EQ(config->recentFileCount(), 0);
    // Nothing is called on the configuration between the checks: it follows the user setting's
    // list by itself, and signals once for 0 to 3 and once for 3 to 0.
    KUserSetting::instance()->setRecentFile(
        {QStringLiteral("/jobs/a.vkc"), QStringLiteral("/jobs/b.dxf"), QStringLiteral("/jobs/c.vks")});
    EXPECT_EQ(config->recentFileCount(), 3);
    KUserSetting::instance()->setRecentFile({});
    EXPECT_EQ(config->recentFileCount(), 0);
    EXPECT_EQ(spy.count(), 2);
}

TEST(CUserParaConfig, NoAutoLocationSwitchAsksThenStoresOrReloads)
{
    ParamTest::createStore();
    CGlobalParameter::instance()->saveSetup(); // table 5 as the program writes it
    CGlobalParaManager *manager = CGlobalParaManager::instance();
    CUserParaConfig *config = CUserParaConfig::instance();
    const QString table = VarnokFile::tableName(5);
    // Fetches the switch from the store each time, to tell a value that was saved from one that
    // was only set in the manager.
    const auto storedSwitch = [&] {
        return ParamTest::storedTable(table).value("globalParameter").toObject().value("noAutoLocAsRepeatCut");
    };
    // A missing key would read as undefined, which does not equal false, so this also confirms
    // that the switch is in the table.
    ASSERT_EQ(storedSwitch(), QJsonValue(false));

    {
        VarnokTest::ScriptedDialogs dialogs;
        VarnokTest::MessageCapture log;
        // The answer has to be lined up before the call, because the question is asked and
        // answered inside it.
        dialogs.answerNextMessage(QMessageBox::Yes);
        // A pending announcement must not add a second box: the question stays the only message,
        // and the flag is cleared without a "saved" box.
        CGlobalParameter::instance()->setIsSave(true);
        config->isNotAutoLocAsRepeatCut(true);
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_EQ(dialogs.messages().at(0).title, QString());
        EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("是否启用切割时不自动定位？"));
        ASSERT_EQ(dialogs.messages().at(0).textButtons.size(), 2);
        EXPECT_EQ(dialogs.messages().at(0).textButtons.at(0).text, QStringLiteral("是"));
        EXPECT_TRUE(manager->noAutoLocAsRepeatCut());
        EXPECT_TRUE(CGlobalParameter::instance()->noAutoLocAsRepeatCut());
        EXPECT_FALSE(CGlobalParameter::instance()->isSave());
        EXPECT_EQ(storedSwitch(), QJsonValue(true));
        EXPECT_EQ(log.texts().count(QStringLiteral("切割时不自动定位")), 1);
    }
    {
        // "否" drops an unsaved edit and stores nothing.
        const QJsonObject before = ParamTest::storedTable(table);
        // The manager now says false while the store still says true. Finding true after the "否"
        // proves that the values were loaded again from the store and not just left alone.
        manager->setNoAutoLocAsRepeatCut(false);
        VarnokTest::ScriptedDialogs dialogs;
        dialogs.answerNextMessage(QMessageBox::No);
        config->isNotAutoLocAsRepeatCut(false);
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("是否关闭切割时不自动定位？"));
        EXPECT_TRUE(manager->noAutoLocAsRepeatCut());
        EXPECT_EQ(ParamTest::storedTable(table), before);
    }
    {
        // Switched off on "是": stored, no log line.
        VarnokTest::ScriptedDialogs dialogs;
        VarnokTest::MessageCapture log;
        dialogs.answerNextMessage(QMessageBox::Yes);
        config->isNotAutoLocAsRepeatCut(false);
        // The argument is the wanted state and also picks the wording of the question. On "是" it
        // is set and stored, but only switching on writes the log line.
        EXPECT_FALSE(manager->noAutoLocAsRepeatCut());
        EXPECT_EQ(storedSwitch(), QJsonValue(false));
        EXPECT_FALSE(log.contains(QStringLiteral("切割时不自动定位")));
    }
}

TEST(CUserParaConfig, SetLeadLeavesTheSideAndTheLeadsAsTwoSteps)
{
    KUserSetting *s = KUserSetting::instance();
    s->setLeadInType(1);
    s->setLeadInLength(2);
    s->setLeadInAngle(90);
    s->setLeadOutType(1);
    s->setLeadOutLength(1);
    KDocumentManager *documents = KDocumentManager::instance();
    // Both circles are selected before they are added, since the lead is set on the selection. Two
    // of them show that one call covers them all with a single pair of commands.
    for (double x : {0.0, 30.0}) {
        const KEntityHandle circle(new KEntityCircle(x, 0, 5, 0, false));
        circle->setFlag(KEntity::Selected, true);
        documents->addEntity(circle);
    }
    QUndoStack *stack = documents->currentDocument()->undoStack();
    // Drops whatever building the scene left on the stack, so the counts and indexes below start
    // at zero.
    stack->clear();

    // One call pushes two commands, first the side and then the leads: true gives "nagative" and
    // "lead", false gives "positive" and "lead". The texts are compared literally, spelling
    // included.
    CUserParaConfig::instance()->setLead(true);
    ASSERT_EQ(stack->count(), 2);
    EXPECT_EQ(stack->text(0), QStringLiteral("nagative"));
    EXPECT_EQ(stack->text(1), QStringLiteral("lead"));
    // The cast is unchecked and relies on the second command being a KModifyEntityCommand; the
    // text "lead" just above is the only hint of its type.
    const auto *lead = static_cast<const KModifyEntityCommand *>(stack->command(1));
    ASSERT_EQ(lead->newList().size(), 2);
    for (const KEntityHandle &e : lead->newList()) {
        EXPECT_TRUE(e->testFlag(KEntity::Negative));
        // "li" and "lo" must both be present on the replaced entities, together with the Negative
        // flag set by the step before.
        EXPECT_TRUE(e->hasUserValue("li") && e->hasUserValue("lo"));
    }
    // The document must now hold the command's new entities and no longer the ones added above.
    for (const KEntityHandle &e : documents->allEntities())
        EXPECT_TRUE(lead->newList().contains(e));

    CUserParaConfig::instance()->setLead(false);
    ASSERT_EQ(stack->count(), 4);
    EXPECT_EQ(stack->text(2), QStringLiteral("positive"));
    EXPECT_EQ(stack->text(3), QStringLiteral("lead"));
    for (const KEntityHandle &e : documents->allEntities())
        EXPECT_FALSE(e->testFlag(KEntity::Negative));

    // Two undos take back the second call, its leads first and then its side, so the entities are
    // negative again as the first call left them.
    stack->undo();
    stack->undo();
    for (const KEntityHandle &e : documents->allEntities())
        EXPECT_TRUE(e->testFlag(KEntity::Negative)) << "one undo step per call";
}

#include "CUserParaConfigTest.moc"
