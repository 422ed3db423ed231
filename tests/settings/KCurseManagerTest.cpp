/*
 * Checks how curve records, one frequency and one power curve for each of 17 layers, are stored,
 * written to JSON, read back and shown in the editor. The first tests build their own
 * KCurseManager and count message boxes through ScriptedDialogs. The CurveEditorSwitching tests
 * use the process-wide manager, model and parameter objects: the model holds a working copy of one
 * curve, a download fills it from a record, and edits or a switch of layer or kind write it back.
 * Those tests expect the manager to start on layer 1 with the power curve selected.
 */
#include "settings/KCurseDataModel.h"
#include "settings/KCurseManager.h"
#include "settings/KCurseView.h"
#include "settings/KProcessParameter.h"

#include "SettingsTestSupport.h"
#include "VarnokTest.h"

#include <QJsonDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Malformed text gives an empty object without an error, so a typo in a literal would act like a
// layer whose curves are missing.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

// Compared with records that a call must leave alone; its values are those checked one by one in
// the first test.
const CurseData defaultRecord;

} // namespace

TEST(KCurseManager, NewManagerAndItsEncoding)
{
    KCurseManager m;
    EXPECT_EQ(m.layerIndex(), 1);
    EXPECT_FALSE(m.freqOrPower());
    for (int layer = 0; layer < 17; ++layer)
        for (bool kind : {true, false}) {
            const CurseData &r = m.curseData(layer, kind);
            EXPECT_EQ(r.currentIndex, 1);
            EXPECT_FALSE(r.isAbsShow);
            EXPECT_EQ(r.showType, 2);
            EXPECT_EQ(r.points, QList<QPointF>({QPointF(0.2, 0.2), QPointF(0.8, 0.8)}));
        }
    QJsonArray all;
    m.encode(all);
    ASSERT_EQ(all.size(), 17);
    const QJsonObject expected = json(R"({
        "freqVelocity": {"currentIndex": 1, "isAbsShow": false, "showType": 2, "vs": [0.2, 0.8], "fs": [0.2, 0.8]},
        "powerVelocity": {"currentIndex": 1, "isAbsShow": false, "showType": 2, "vs": [0.2, 0.8], "ps": [0.2, 0.8]}})");
    for (const QJsonValue &layer : all)
        EXPECT_EQ(layer.toObject(), expected);
    // encode() appends to the array and does not clear it, so a second call gives 17 + 17 = 34
    // entries. A caller that wants one state has to pass an empty array.
    m.encode(all);
    EXPECT_EQ(all.size(), 34);

    QSignalSpy spy(&m, &KCurseManager::layerIndexChanged);
    // Layer 1 is already selected, and setting the same index again must not emit the signal.
    m.setLayerIndex(1);
    EXPECT_EQ(spy.count(), 0);
    m.setLayerIndex(4);
    EXPECT_EQ(spy.count(), 1);
}

TEST(KCurseManager, EncodeDecodeIdentity)
{
    VarnokTest::ScriptedDialogs dialogs;
    KCurseManager a;
    for (int layer = 0; layer < 17; ++layer) {
        // Even layers change the frequency record (kind true) and odd layers the power record,
        // while the other kind keeps its defaults. Mixing up the two kinds would therefore show in
        // the comparison.
        CurseData &r = a.curseData(layer, layer % 2 == 0);
        r.currentIndex = layer;
        r.isAbsShow = true;
        r.showType = layer % 3;
        // Values such as 1.0 / 3 have no short decimal form, so they test the number conversion
        // too. For layer 16 the first x is 0.26 and the last y 0.716.
        r.points = {QPointF(0.1 + layer / 100.0, 0.3), QPointF(0.45, 1.0 / 3), QPointF(0.9, 0.7 + layer / 1000.0)};
    }
    QJsonArray all;
    a.encode(all);
    KCurseManager b;
    // The detour through toJson() and fromJson() makes the data pass through real text, as it
    // would in a file, instead of handing over the QJsonArray in memory.
    b.decode(QJsonDocument::fromJson(QJsonDocument(all).toJson()).array());
    for (int layer = 0; layer < 17; ++layer)
        for (bool kind : {true, false})
            EXPECT_EQ(b.curseData(layer, kind), a.curseData(layer, kind)) << layer << kind;
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST(KCurseManager, DecodeRules)
{
    VarnokTest::ScriptedDialogs dialogs;
    KCurseManager m;
    // The frequency part has well-typed fields but one y too few; the power part has a wrong type
    // or a fraction in each scalar field and one y too many.
    const QJsonObject layer = json(R"({
        "freqVelocity": {"currentIndex": 2, "isAbsShow": true, "showType": 1, "vs": [0.1, 0.5, 0.9], "fs": [0.3, 0.4]},
        "powerVelocity": {"currentIndex": 2.5, "isAbsShow": 1, "showType": "2", "vs": [0.2, 0.6], "ps": [0.1, 0.2, 0.3]}})");
    m.decode(QJsonArray{layer, layer, layer});
    for (int i = 0; i < 3; ++i) {
        const CurseData &f = m.curseData(i, true);
        EXPECT_EQ(f.currentIndex, 2);
        EXPECT_TRUE(f.isAbsShow);
        EXPECT_EQ(f.showType, 1);
        // A short y array gives the remaining points y 0.
        EXPECT_EQ(f.points, QList<QPointF>({QPointF(0.1, 0.3), QPointF(0.5, 0.4), QPointF(0.9, 0)}));
        const CurseData &p = m.curseData(i, false);
        // Fields of the wrong type become 0 or false instead of keeping the record's old value:
        // 2.5 is not a whole number, 1 is not a bool and "2" is a string.
        EXPECT_EQ(p.currentIndex, 0);
        EXPECT_FALSE(p.isAbsShow);
        EXPECT_EQ(p.showType, 0);
        // The length of "vs" decides the number of points, so the third "ps" value, 0.3, is
        // dropped.
        EXPECT_EQ(p.points, QList<QPointF>({QPointF(0.2, 0.1), QPointF(0.6, 0.2)}));
    }
    // The array had three entries, and the layers after it keep the records they had.
    EXPECT_EQ(m.curseData(3, true), defaultRecord);
    EXPECT_EQ(m.curseData(16, false), defaultRecord);
    EXPECT_TRUE(dialogs.messages().isEmpty());

    // A missing power curve: zeros, no points, one box.
    m.decodeOne(5, json(R"({"freqVelocity": {"currentIndex": 1, "showType": 2, "vs": [0, 1], "fs": [0.5, 0.5]}})"));
    ASSERT_EQ(dialogs.messages().size(), 1);
    const KInteraction::MessageRequest box = dialogs.messages().at(0);
    EXPECT_EQ(box.title, QStringLiteral("warning: curse is empty"));
    EXPECT_EQ(box.text, QStringLiteral("warning: curse is empty"));
    EXPECT_EQ(box.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(box.defaultButton, QMessageBox::Yes);
    const CurseData &p5 = m.curseData(5, false);
    EXPECT_EQ(p5.currentIndex, 0);
    EXPECT_FALSE(p5.isAbsShow);
    EXPECT_EQ(p5.showType, 0);
    EXPECT_TRUE(p5.points.isEmpty());

    // Empty y array with two x values: a box, two points at y 0.
    m.decodeOne(6, json(R"({"freqVelocity": {"vs": [0.2, 0.4], "fs": []}, "powerVelocity": {"vs": [0.1, 0.9], "ps": [1, 1]}})"));
    // messages() adds up over the whole test, so 2 means one new box. Only the empty "fs" causes
    // it, as the power curve of this layer is complete.
    EXPECT_EQ(dialogs.messages().size(), 2);
    EXPECT_EQ(m.curseData(6, true).points, QList<QPointF>({QPointF(0.2, 0), QPointF(0.4, 0)}));

    // Writing an empty curve warns once per empty curve.
    QJsonObject out;
    m.encodeOne(5, out);
    // Layer 5 still has two frequency points, so just its power curve counts here: 2 + 1 = 3.
    EXPECT_EQ(dialogs.messages().size(), 3);
    EXPECT_EQ(out.value("powerVelocity").toObject().value("vs").toArray().size(), 0);
}

TEST(KCurseManager, OneBoxPerDamagedStateWhateverTheNumberOfEmptyCurves)
{
    VarnokTest::ScriptedDialogs dialogs;
    KCurseManager m;
    // A damaged job: every layer's curves lost their points (34 empty curves).
    QJsonArray damaged;
    // Both forms of damage are used: an empty "vs" array and a curve object with no keys at all.
    for (int i = 0; i < KCurseManager::LayerCount; ++i)
        damaged.append(json(R"({"freqVelocity": {"vs": []}, "powerVelocity": {}})"));
    m.decode(damaged);
    // decode() gathers its warnings over the whole array, unlike separate decodeOne() calls, which
    // each show their own box.
    EXPECT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(m.curseData(16, false).points.isEmpty());
    // Writing that state back: one box again.
    QJsonArray out;
    m.encode(out);
    EXPECT_EQ(dialogs.messages().size(), 2);
    EXPECT_EQ(out.size(), KCurseManager::LayerCount);
    // A sound state gives none.
    const QJsonObject layer = json(R"({
        "freqVelocity": {"vs": [0, 1], "fs": [1, 1]}, "powerVelocity": {"vs": [0, 1], "ps": [1, 1]}})");
    QJsonArray sound;
    for (int i = 0; i < KCurseManager::LayerCount; ++i)
        sound.append(layer);
    m.decode(sound);
    QJsonArray again;
    m.encode(again);
    // The count stays at 2, so neither reading nor writing complete curves added a box.
    EXPECT_EQ(dialogs.messages().size(), 2);
}

TEST(KCurseManager, IndexesWithoutRecordsAreIgnored)
{
    VarnokTest::ScriptedDialogs dialogs;
    KCurseManager m;
    const QJsonObject layer = json(R"({
        "freqVelocity": {"currentIndex": 0, "isAbsShow": false, "showType": 1, "vs": [0, 1], "fs": [1, 1]},
        "powerVelocity": {"currentIndex": 0, "isAbsShow": false, "showType": 1, "vs": [0, 1], "ps": [1, 1]}})");
    QJsonArray many;
    for (int i = 0; i < 25; ++i)
        many.append(layer);
    // Entries 0 to 16 are used and the last eight of the 25 are ignored without a message.
    m.decode(many);
    EXPECT_EQ(m.curseData(16, true).showType, 1);
    m.decodeOne(17, layer);
    m.decodeOne(-3, layer);
    QJsonObject out;
    // The output object stays untouched for an index without a record; not even empty curve
    // objects are added.
    m.encodeOne(17, out);
    m.encodeOne(-1, out);
    EXPECT_TRUE(out.isEmpty());
    // The reference for a missing layer goes to a scratch record; writes through it are lost.
    m.curseData(40, true).points.clear();
    // The scratch record is back at its defaults for this call, so the points cleared just above
    // do not leak into later reads.
    EXPECT_EQ(m.curseData(40, true), defaultRecord);
    // The index is accepted although it has no record. Layer 1 now holds decoded curves with
    // showType 1, so the default record returned below shows that the selection really moved away
    // from it.
    m.setLayerIndex(-3);
    m.copyToOther();
    EXPECT_EQ(m.currentCurseData(), defaultRecord);
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST(KCurseManager, CopyToOtherCopiesPointsOnly)
{
    KCurseManager m;
    m.setLayerIndex(3);
    // The selected kind is the source of the copy and the other kind of the same layer is the
    // target, so here frequency goes to power.
    m.setFreqOrPower(true);
    CurseData &freq = m.curseData(3, true);
    freq.points = {QPointF(0, 0.5), QPointF(0.4, 0.6), QPointF(1, 0.9)};
    freq.showType = 0;
    CurseData &power = m.curseData(3, false);
    power.currentIndex = 7;
    power.isAbsShow = true;
    m.copyToOther();
    EXPECT_EQ(m.curseData(3, false).points, freq.points);
    EXPECT_EQ(m.curseData(3, false).currentIndex, 7);
    EXPECT_TRUE(m.curseData(3, false).isAbsShow);
    // The source has showType 0; the target keeps its default of 2 because the display settings
    // are not copied.
    EXPECT_EQ(m.curseData(3, false).showType, 2);
    EXPECT_EQ(m.curseData(2, false), defaultRecord);
}

// Switching of the curve editor, on the process-wide objects.
class CurveEditorSwitching : public ::testing::Test
{
protected:
    // The fixture borrows these objects and does not reset them, so changes to records, selection
    // and connections outlast a test within the same process.
    KCurseManager *manager = KCurseManager::instance();
    KCurseDataModel *model = KCurseDataModel::instance();
    KProcessParameter *parameters = KProcessParameter::instance();
};

TEST_F(CurveEditorSwitching, FirstSwitchUploadsIntoPowerCurveOfLayerOne)
{
    model->download(4, true); // the model holds layer 4's frequency curve
    model->setAt(0, 0.1, 0.15); // uploads into the selected record (layer 1 power)
    // The record is changed behind the model's back. The model still holds (0.1, 0.15) and (0.8,
    // 0.8), and the switch has to leave those in the record instead of these values.
    manager->curseData(1, false).points = {QPointF(0.3, 0.3), QPointF(0.6, 0.6)};
    model->setShowType(0);
    manager->setLayerIndex(2);
    // init() is not called on the manager in this test, so the exchange between model and records
    // is started by hand after the index has changed.
    manager->flashCurseModel();
    EXPECT_EQ(manager->curseData(1, false).points, QList<QPointF>({QPointF(0.1, 0.15), QPointF(0.8, 0.8)}));
    EXPECT_EQ(manager->curseData(1, false).showType, 0);
    EXPECT_EQ(model->points(), manager->curseData(2, false).points);
    EXPECT_EQ(manager->lastShownLayer(), 2);
}

TEST_F(CurveEditorSwitching, FollowsTheCurrentLayer)
{
    // With all three objects initialised, a change of the current layer in the parameters reaches
    // the manager and then the model without further calls.
    ASSERT_TRUE(model->init());
    ASSERT_TRUE(KCurseView::instance()->init());
    ASSERT_TRUE(manager->init());
    // Three points tell this curve apart from the two-point default, so the checks below cannot
    // pass with some other layer's curve.
    manager->curseData(5, false).points = {QPointF(0.1, 0.1), QPointF(0.5, 0.3), QPointF(0.9, 0.9)};
    QSignalSpy changed(manager, &KCurseManager::layerIndexChanged);

    parameters->setLayerCurrentIndex(5);
    EXPECT_EQ(manager->layerIndex(), 5);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(model->points(), manager->curseData(5, false).points);
    EXPECT_EQ(model->currentCount(), 3);

    parameters->setLayerCurrentIndex(0);
    // Layer 0 does have records, yet the editor does not follow the parameters to it and stays on
    // the last layer it showed.
    EXPECT_EQ(manager->layerIndex(), 5);
    parameters->setLayerCurrentIndex(-3); // no curves there: not followed
    EXPECT_EQ(manager->layerIndex(), 5);
    manager->setLayerIndex(6);
    changed.clear();
    // The manager is already on layer 6, so following the parameters must not signal a second
    // time.
    parameters->setLayerCurrentIndex(6);
    EXPECT_EQ(changed.count(), 0);

    // Switching the kind stores the edited power curve and loads the frequency curve.
    model->actTouchAdd(0.5);
    ASSERT_EQ(model->points().size(), 3);
    // Copied before the switch, because afterwards the model holds the frequency curve.
    const QList<QPointF> edited = model->points();
    manager->setFreqOrPower(true);
    EXPECT_EQ(manager->curseData(6, false).points, edited);
    EXPECT_EQ(model->points(), manager->curseData(6, true).points);
    EXPECT_EQ(model->yUnitString(), QStringLiteral("Frequency(%)")); // the record shows percent
}

TEST_F(CurveEditorSwitching, DecodedCurvesAreNotOverwrittenByTheEditor)
{
    VarnokTest::ScriptedDialogs dialogs;
    // The editor shows layer 1's power curve and has edited it.
    model->download();
    model->actTouchAdd(0.5);
    // The third point makes the editor's content differ from both the default and the decoded
    // curves, so a wrong upload would be noticed.
    ASSERT_EQ(model->points().size(), 3);
    // A job file brings new curves.
    const QJsonObject layer = json(R"({
        "freqVelocity": {"currentIndex": 0, "isAbsShow": true, "showType": 1, "vs": [0.1, 0.9], "fs": [0.4, 0.6]},
        "powerVelocity": {"currentIndex": 0, "isAbsShow": true, "showType": 1, "vs": [0.15, 0.85], "ps": [0.25, 0.75]}})");
    QJsonArray job;
    for (int i = 0; i < 17; ++i)
        job.append(layer);
    manager->decode(job);
    // A copy by value, not a reference; a reference would follow a later overwrite and the
    // comparison would prove nothing.
    const CurseData decoded = manager->curseData(1, false);
    // An edit of the stale content and the next layer switch leave the decoded record alone.
    model->setAt(0, 0.05, 0.05);
    // After a decode the model no longer matches the records. Uploads are held back until the next
    // download, which flashCurseModel() brings here for layer 2.
    manager->setLayerIndex(2);
    manager->flashCurseModel();
    EXPECT_EQ(manager->curseData(1, false), decoded);
    EXPECT_EQ(model->points(), QList<QPointF>({QPointF(0.15, 0.25), QPointF(0.85, 0.75)}));
    // From the download on, edits reach the records again.
    model->actTouchAdd(0.5);
    EXPECT_EQ(manager->curseData(2, false).points.size(), 3);
}

TEST_F(CurveEditorSwitching, WiredEditorReloadsAfterADecode)
{
    VarnokTest::ScriptedDialogs dialogs;
    model->init();
    manager->init();
    model->actTouchAdd(0.5);
    QJsonObject layer = json(R"({
        "freqVelocity": {"currentIndex": 0, "isAbsShow": false, "showType": 0, "vs": [0.3, 0.7], "fs": [0.4, 0.6]},
        "powerVelocity": {"currentIndex": 1, "isAbsShow": false, "showType": 0, "vs": [0.2, 0.4, 0.7], "ps": [0.1, 0.2, 0.3]}})");
    // Layer 1 is the one being shown. No download is called in this test: the init() calls above
    // connect the objects so that the decode itself reloads the model and drops the point just
    // added.
    manager->decodeOne(1, layer);
    EXPECT_EQ(model->points(), manager->curseData(1, false).points);
    EXPECT_EQ(model->showType(), 0);
    EXPECT_FALSE(model->isAbsShow());
    EXPECT_EQ(model->yUnitString(), QStringLiteral("Power(%)"));
}
