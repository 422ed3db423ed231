/*
 * Holds the cutting parameters of the layers as parallel lists, in which entry n belongs to layer
 * n. The constructor fills the lists with start values, and the accessors pass each list through
 * its own mutex and send a change signal. toJson and fromJson carry the lists of all layers, while
 * layerToJson and layerFromJson carry a single layer, which export and import exchange with a file
 * the user picks. Loading goes through the accessors, so receivers hear of it. A parameter's name
 * is also its JSON key, so a renamed parameter no longer finds its stored values.
 */
#include "settings/KProcessParameter.h"

#include "common/KInteraction.h"
#include "common/KNotifyChannel.h"
#include "common/WholeFileWrite.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaProperty>

namespace {

// Shared by the save and open dialogs. The part in brackets is the pattern that selects the files.
// The text is widened with fromLatin1, so it has to stay within Latin-1.
const char *storeFilter = "VarnokCut Store (*.vkp)";

// The cast folds two tests into one: with a 32-bit int, -1 turns into 4294967295 and fails the
// comparison just as LayerCount itself does. The last accepted layer is LayerCount - 1.
bool isStoreLayer(int layerIndex)
{
    return unsigned(layerIndex) < unsigned(KProcessParameter::LayerCount);
}

// Export and import report their failures here and nowhere else. Both return nothing, so the
// calling code cannot tell a failure from a cancelled dialog.
void warn(const QString &text)
{
    emit KNotifyChannel::instance()->notifyWarning(text, 0);
}

} // namespace

KProcessParameter::KProcessParameter(QObject *parent)
    : QObject(parent)
{
    // Makes the list types known to Qt's meta-type system before a property is read. toJson
    // depends on it, since it receives each list inside a QVariant and asks for it as a
    // QVariantList.
    qRegisterMetaType<QList<double>>();
    qRegisterMetaType<QList<bool>>();
    qRegisterMetaType<QList<int>>();
    qRegisterMetaType<QList<QString>>();
    // Each pass appends one value to every list, so the lists end up LayerCount long and the index
    // is the layer number. A new list has to be filled here as well: left empty, it would be
    // passed over by layerFromJson, which skips a list that does not reach the layer.
    for (int layer = 0; layer < LayerCount; ++layer) {
        // <generated init>
        m_lineSpeed.append(200.0);
        // The values go straight into the members instead of through the setters. No signal is due
        // during construction, and no other code holds the object yet, so no mutex is needed.
        m_lineAccelerate.append(3000.0);
        m_arcAccelerate.append(3000.0);
        m_liftHeight.append(10.0);
        // Starts at 5.0, while the three numbered nozzle heights further down start at 10.0.
        m_nozzleHeight.append(5.0);
        m_laserPower.append(100.0);
        m_laserFreq.append(30000.0);
        m_laserDuty.append(50.0);
        m_focusHeight.append(0.0);
        m_stopTime.append(0.0);
        m_airPressure.append(0.0);
        // The flag starts off, yet its companion dotPitch already holds 5.0, so switching the flag
        // on does not begin with a pitch of zero.
        m_usePSO.append(false);
        m_dotPitch.append(5.0);
        m_laserOffDelay.append(0.0);
        m_airType.append(0);
        m_leadLineSpeed.append(200.0);
        // The lead power starts at 0.0 where laserPower starts at 100.0. The other lead values
        // start equal to their main counterparts.
        m_leadLaserPower.append(0.0);
        m_leadLaserFreq.append(30000.0);
        m_leadLaserDuty.append(50.0);
        m_leadUsePSO.append(false);
        m_leadDotPitch.append(5.0);
        m_punchLevel.append(0);
        // Three numbered sets begin here and start alike: flag off, time 2000.0, height 10.0,
        // power 100.0, frequency 30000.0, duty 50.0, follow speed 30.0 and zeros for the rest. To
        // keep them alike, a changed start value has to be entered in all three.
        m_isEnabledFollowTime1.append(false);
        m_followTime1.append(2000.0);
        m_nozzleHeight1.append(10.0);
        m_laserPower1.append(100.0);
        m_laserFreq1.append(30000.0);
        m_laserDuty1.append(50.0);
        m_focusHeight1.append(0.0);
        m_stopTime1.append(0.0);
        m_followSpeed1.append(30.0);
        m_airPressure1.append(0.0);
        m_isPunchAir1.append(false);
        m_punchAirTime1.append(0.0);
        m_isEnabledFollowTime2.append(false);
        m_followTime2.append(2000.0);
        m_nozzleHeight2.append(10.0);
        m_laserPower2.append(100.0);
        m_laserFreq2.append(30000.0);
        m_laserDuty2.append(50.0);
        m_focusHeight2.append(0.0);
        m_stopTime2.append(0.0);
        m_followSpeed2.append(30.0);
        m_airPressure2.append(0.0);
        m_isPunchAir2.append(false);
        m_punchAirTime2.append(0.0);
        m_isEnabledFollowTime3.append(false);
        m_followTime3.append(2000.0);
        m_nozzleHeight3.append(10.0);
        m_laserPower3.append(100.0);
        m_laserFreq3.append(30000.0);
        m_laserDuty3.append(50.0);
        m_focusHeight3.append(0.0);
        m_stopTime3.append(0.0);
        m_followSpeed3.append(30.0);
        m_airPressure3.append(0.0);
        m_isPunchAir3.append(false);
        m_punchAirTime3.append(0.0);
        // These five names ending in 1 repeat the start values of lineSpeed, lineAccelerate,
        // arcAccelerate, usePSO and dotPitch. They are lists of their own, so a later change on
        // one side does not reach the other.
        m_lineSpeed1.append(200.0);
        m_lineAccelerate1.append(3000.0);
        m_arcAccelerate1.append(3000.0);
        m_usePSO1.append(false);
        m_dotPitch1.append(5.0);
        m_maxTinyLen.append(200.0);
        m_maxTinyAng.append(0.3);
        // The curve flags and isConstHeightCut start off, so a fresh object uses none of these
        // options until a setter or a loaded file turns them on.
        m_isEnableFreqCurse.append(false);
        m_isEnablePowerCurse.append(false);
        m_isConstHeightCut.append(false);
        // The text lists get an empty string for each layer. This keeps them as long as the number
        // lists, so one layer index fits them all.
        m_placeMaterialType.append(QString());
        m_placeThickness.append(QString());
        m_placeNozzle.append(QString());
        m_userText.append(QString());
        // </generated>
    }
    // Comes after the loop, so a layer is selected only once the lists are filled. Layers count
    // from 0, which makes index 1 the second entry.
    setLayerCurrentIndex(1);
}

// The constructor's loop runs inside the first call. The object has no parent and is destroyed
// when the program ends, so nobody may delete it. As a QObject it belongs to the thread that made
// the first call.
KProcessParameter *KProcessParameter::instance()
{
    static KProcessParameter parameter;
    return &parameter;
}

int KProcessParameter::layerCurrentIndex() const
{
    return m_layerCurrentIndex;
}

// Stores the index as given, with no range test. The layer methods of this class do not consult
// it: layerToJson, layerFromJson, export and import work on the layer passed to them.
void KProcessParameter::setLayerCurrentIndex(int value)
{
    // Selecting the current layer again ends here without a signal, so a control bound in both
    // directions comes to rest.
    if (m_layerCurrentIndex == value)
        return;
    m_layerCurrentIndex = value;
    emit layerCurrentIndexChanged();
}

// Builds one array for each list property, with layer n at position n: line speeds of 200 and 150
// for the first two layers start the array as [200, 150. The reverse direction is not driven by
// the property list, so a new property also needs its block in fromJson to be read back.
QJsonObject KProcessParameter::toJson() const
{
    // Follows the property list, so a property added to the class is written too.
    QJsonObject object;
    const QMetaObject *mo = metaObject();
    // propertyOffset skips the properties inherited from QObject, such as objectName. metaObject
    // is virtual, so in a subclass the offset would start at the subclass's own properties and
    // leave these out.
    for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i) {
        const QMetaProperty property = mo->property(i);
        // Each property is read at its own moment. If another thread writes meanwhile, the result
        // can mix values from before and after that write.
        const QVariant value = property.read(this);
        QJsonArray array;
        // An int property is kept out of the conversion, so its array stays empty. The same holds
        // for a type that cannot be turned into a list.
        if (value.userType() != QMetaType::Int && value.canConvert<QVariantList>()) {
            const QVariantList elements = value.value<QVariantList>();
            // fromVariant picks the JSON kind from the element's type: numbers, booleans and
            // strings stay what they are. JSON has no NaN or infinity, and Qt writes null in their
            // place.
            for (const QVariant &element : elements)
                array.append(QJsonValue::fromVariant(element));
        }
        // Inserted even when the array is empty, so each property has its key in the result. The
        // name is a C++ identifier, which fromLatin1 converts without loss as long as it is plain
        // ASCII.
        object.insert(QString::fromLatin1(property.name()), array);
    }
    return object;
}

// Loads arrays in the shape toJson writes, entry i into layer i. A key that is absent leaves its
// list as it is, so a partial object acts as a patch and not as a reset. layerCurrentIndex has no
// block here, so loading does not move the selection.
void KProcessParameter::fromJson(const QJsonObject &object)
{
    // <generated fromJson>
    if (object.contains(QStringLiteral("lineSpeed")))
        SettingAccess::readElements(object.value(QStringLiteral("lineSpeed")), [this](int i, const QJsonValue &e) {
            // Elements are stored one at a time, each through the method that sends the signal, so
            // one array can raise lineSpeedChanged many times. The returned flag tells
            // readElements whether the element was taken.
            return lineSpeedSetAt(i, SettingAccess::jsonDouble(e));
        });
    // The test and the read name the same key. If the two strings differed, value() would return
    // an undefined value and the list would be fed from nothing.
    if (object.contains(QStringLiteral("lineAccelerate")))
        SettingAccess::readElements(object.value(QStringLiteral("lineAccelerate")), [this](int i, const QJsonValue &e) {
            return lineAccelerateSetAt(i, SettingAccess::jsonDouble(e));
        });
    if (object.contains(QStringLiteral("arcAccelerate")))
        SettingAccess::readElements(object.value(QStringLiteral("arcAccelerate")), [this](int i, const QJsonValue &e) {
            return arcAccelerateSetAt(i, SettingAccess::jsonDouble(e));
        });
    // The key must match the property name letter by letter, since toJson takes its keys from the
    // property table. JSON keys are case-sensitive, so "liftheight" would not be found.
    if (object.contains(QStringLiteral("liftHeight")))
        SettingAccess::readElements(object.value(QStringLiteral("liftHeight")), [this](int i, const QJsonValue &e) {
            return liftHeightSetAt(i, SettingAccess::jsonDouble(e));
        });
    if (object.contains(QStringLiteral("nozzleHeight")))
        SettingAccess::readElements(object.value(QStringLiteral("nozzleHeight")), [this](int i, const QJsonValue &e) {
            return nozzleHeightSetAt(i, SettingAccess::jsonDouble(e));
        });
    // Power, frequency and duty are loaded one whole list after the other. A slot that runs on
    // laserPowerChanged still reads the frequencies from before the load.
    if (object.contains(QStringLiteral("laserPower")))
        SettingAccess::readElements(object.value(QStringLiteral("laserPower")), [this](int i, const QJsonValue &e) {
            return laserPowerSetAt(i, SettingAccess::jsonDouble(e));
        });
    if (object.contains(QStringLiteral("laserFreq")))
        SettingAccess::readElements(object.value(QStringLiteral("laserFreq")), [this](int i, const QJsonValue &e) {
            return laserFreqSetAt(i, SettingAccess::jsonDouble(e));
        });
    if (object.contains(QStringLiteral("laserDuty")))
        SettingAccess::readElements(object.value(QStringLiteral("laserDuty")), [this](int i, const QJsonValue &e) {
            return laserDutySetAt(i, SettingAccess::jsonDouble(e));
        });
    if (object.contains(QStringLiteral("focusHeight")))
        SettingAccess::readElements(object.value(QStringLiteral("focusHeight")), [this](int i, const QJsonValue &e) {
            return focusHeightSetAt(i, SettingAccess::jsonDouble(e));
        });
    if (object.contains(QStringLiteral("stopTime")))
        SettingAccess::readElements(object.value(QStringLiteral("stopTime")), [this](int i, const QJsonValue &e) {
            return stopTimeSetAt(i, SettingAccess::jsonDouble(e));
        });
    if (object.contains(QStringLiteral("airPressure")))
        SettingAccess::readElements(object.value(QStringLiteral("airPressure")), [this](int i, const QJsonValue &e) {
            return airPressureSetAt(i, SettingAccess::jsonDouble(e));
        });
    // Flags are read with jsonBool and not as numbers, matching the booleans that toJson writes
    // for a QList<bool>.
    if (object.contains(QStringLiteral("usePSO")))
        SettingAccess::readElements(object.value(QStringLiteral("usePSO")), [this](int i, const QJsonValue &e) {
            return usePSOSetAt(i, SettingAccess::jsonBool(e));
        });
    // Loaded whether or not usePSO is on for the layer, so a pitch stored for a switched-off layer
    // is kept.
    if (object.contains(QStringLiteral("dotPitch")))
        SettingAccess::readElements(object.value(QStringLiteral("dotPitch")), [this](int i, const QJsonValue &e) {
            return dotPitchSetAt(i, SettingAccess::jsonDouble(e));
        });
    if (object.contains(QStringLiteral("laserOffDelay")))
        SettingAccess::readElements(object.value(QStringLiteral("laserOffDelay")), [this](int i, const QJsonValue &e) {
            return laserOffDelaySetAt(i, SettingAccess::jsonDouble(e));
        });
    if (object.contains(QStringLiteral("airType")))
        SettingAccess::readElements(object.value(QStringLiteral("airType")), [this](int i, const QJsonValue &e) {
            // A JSON number is a double, so it has to be brought to an int before it fits this
            // list.
            return airTypeSetAt(i, SettingAccess::jsonTruncatedInt(e));
        });
    // The lead parameters have keys of their own and do not fall back to the main ones. An object
    // without leadLineSpeed leaves the lead speeds alone even when it carries lineSpeed.
    if (object.contains(QStringLiteral("leadLineSpeed")))
        SettingAccess::readElements(object.value(QStringLiteral("leadLineSpeed")), [this](int i, const QJsonValue &e) {
            return leadLineSpeedSetAt(i, SettingAccess::jsonDouble(e));
        });
    if (object.contains(QStringLiteral("leadLaserPower")))
        SettingAccess::readElements(object.value(QStringLiteral("leadLaserPower")), [this](int i, const QJsonValue &e) {
            return leadLaserPowerSetAt(i, SettingAccess::jsonDouble(e));
        });
    if (object.contains(QStringLiteral("leadLaserFreq")))
        SettingAccess::readElements(object.value(QStringLiteral("leadLaserFreq")), [this](int i, const QJsonValue &e) {
            return leadLaserFreqSetAt(i, SettingAccess::jsonDouble(e));
        });
    if (object.contains(QStringLiteral("leadLaserDuty")))
        SettingAccess::readElements(object.value(QStringLiteral("leadLaserDuty")), [this](int i, const QJsonValue &e) {
            return leadLaserDutySetAt(i, SettingAccess::jsonDouble(e));
        });
    if (object.contains(QStringLiteral("leadUsePSO")))
        SettingAccess::readElements(object.value(QStringLiteral("leadUsePSO")), [this](int i, const QJsonValue &e) {
            return leadUsePSOSetAt(i, SettingAccess::jsonBool(e));
        });
    if (object.contains(QStringLiteral("leadDotPitch")))
        SettingAccess::readElements(object.value(QStringLiteral("leadDotPitch")), [this](int i, const QJsonValue &e) {
            return leadDotPitchSetAt(i, SettingAccess::jsonDouble(e));
        });
    if (object.contains(QStringLiteral("punchLevel")))
        SettingAccess::readElements(object.value(QStringLiteral("punchLevel")), [this](int i, const QJsonValue &e) {
            return punchLevelSetAt(i, SettingAccess::jsonInt(e));
        });
    // Start of the first numbered set. The flag is applied before its time, so a slot that reacts
    // to the flag still sees the previous followTime1.
    if (object.contains(QStringLiteral("isEnabledFollowTime1")))
        SettingAccess::readElements(object.value(QStringLiteral("isEnabledFollowTime1")), [this](int i, const QJsonValue &e) {
            return isEnabledFollowTime1SetAt(i, SettingAccess::jsonBool(e));
        });
    if (object.contains(QStringLiteral("followTime1")))
        SettingAccess::readElements(object.value(QStringLiteral("followTime1")), [this](int i, const QJsonValue &e) {
            return followTime1SetAt(i, SettingAccess::jsonDouble(e));
        });
    if (object.contains(QStringLiteral("nozzleHeight1")))
        SettingAccess::readElements(object.value(QStringLiteral("nozzleHeight1")), [this](int i, const QJsonValue &e) {
            return nozzleHeight1SetAt(i, SettingAccess::jsonDouble(e));
        });
    if (object.contains(QStringLiteral("laserPower1")))
        SettingAccess::readElements(object.value(QStringLiteral("laserPower1")), [this](int i, const QJsonValue &e) {
            return laserPower1SetAt(i, SettingAccess::jsonDouble(e));
        });
    if (object.contains(QStringLiteral("laserFreq1")))
        SettingAccess::readElements(object.value(QStringLiteral("laserFreq1")), [this](int i, const QJsonValue &e) {
            return laserFreq1SetAt(i, SettingAccess::jsonDouble(e));
        });
    if (object.contains(QStringLiteral("laserDuty1")))
        SettingAccess::readElements(object.value(QStringLiteral("laserDuty1")), [this](int i, const QJsonValue &e) {
            return laserDuty1SetAt(i, SettingAccess::jsonDouble(e));
        });
    if (object.contains(QStringLiteral("focusHeight1")))
        SettingAccess::readElements(object.value(QStringLiteral("focusHeight1")), [this](int i, const QJsonValue &e) {
            return focusHeight1SetAt(i, SettingAccess::jsonDouble(e));
        });
    if (object.contains(QStringLiteral("stopTime1")))
        SettingAccess::readElements(object.value(QStringLiteral("stopTime1")), [this](int i, const QJsonValue &e) {
            return stopTime1SetAt(i, SettingAccess::jsonDouble(e));
        });
    // followSpeed exists only in the numbered sets, so there is no key without a digit.
    if (object.contains(QStringLiteral("followSpeed1")))
        SettingAccess::readElements(object.value(QStringLiteral("followSpeed1")), [this](int i, const QJsonValue &e) {
            return followSpeed1SetAt(i, SettingAccess::jsonDouble(e));
        });
    if (object.contains(QStringLiteral("airPressure1")))
        SettingAccess::readElements(object.value(QStringLiteral("airPressure1")), [this](int i, const QJsonValue &e) {
            return airPressure1SetAt(i, SettingAccess::jsonDouble(e));
        });
    // The flag and punchAirTime1 are independent keys: an object may turn the air on and leave the
    // time as it was.
    if (object.contains(QStringLiteral("isPunchAir1")))
        SettingAccess::readElements(object.value(QStringLiteral("isPunchAir1")), [this](int i, const QJsonValue &e) {
            return isPunchAir1SetAt(i, SettingAccess::jsonBool(e));
        });
    if (object.contains(QStringLiteral("punchAirTime1")))
        SettingAccess::readElements(object.value(QStringLiteral("punchAirTime1")), [this](int i, const QJsonValue &e) {
            return punchAirTime1SetAt(i, SettingAccess::jsonDouble(e));
        });
    // The second set repeats the first with a 2 in each name. The digit appears three times in a
    // block, twice in the key and once in the method, and all three must agree or one set would be
    // loaded into another.
    if (object.contains(QStringLiteral("isEnabledFollowTime2")))
        SettingAccess::readElements(object.value(QStringLiteral("isEnabledFollowTime2")), [this](int i, const QJsonValue &e) {
            return isEnabledFollowTime2SetAt(i, SettingAccess::jsonBool(e));
        });
    if (object.contains(QStringLiteral("followTime2")))
        SettingAccess::readElements(object.value(QStringLiteral("followTime2")), [this](int i, const QJsonValue &e) {
            return followTime2SetAt(i, SettingAccess::jsonDouble(e));
        });
    if (object.contains(QStringLiteral("nozzleHeight2")))
        SettingAccess::readElements(object.value(QStringLiteral("nozzleHeight2")), [this](int i, const QJsonValue &e) {
            return nozzleHeight2SetAt(i, SettingAccess::jsonDouble(e));
        });
    if (object.contains(QStringLiteral("laserPower2")))
        SettingAccess::readElements(object.value(QStringLiteral("laserPower2")), [this](int i, const QJsonValue &e) {
            return laserPower2SetAt(i, SettingAccess::jsonDouble(e));
        });
    if (object.contains(QStringLiteral("laserFreq2")))
        SettingAccess::readElements(object.value(QStringLiteral("laserFreq2")), [this](int i, const QJsonValue &e) {
            return laserFreq2SetAt(i, SettingAccess::jsonDouble(e));
        });
    if (object.contains(QStringLiteral("laserDuty2")))
        SettingAccess::readElements(object.value(QStringLiteral("laserDuty2")), [this](int i, const QJsonValue &e) {
            return laserDuty2SetAt(i, SettingAccess::jsonDouble(e));
        });
    // A focus height of 0 in the data is an ordinary value and overwrites the stored one; only an
    // absent key leaves the entry alone.
    if (object.contains(QStringLiteral("focusHeight2")))
        SettingAccess::readElements(object.value(QStringLiteral("focusHeight2")), [this](int i, const QJsonValue &e) {
            return focusHeight2SetAt(i, SettingAccess::jsonDouble(e));
        });
    if (object.contains(QStringLiteral("stopTime2")))
        SettingAccess::readElements(object.value(QStringLiteral("stopTime2")), [this](int i, const QJsonValue &e) {
            return stopTime2SetAt(i, SettingAccess::jsonDouble(e));
        });
    if (object.contains(QStringLiteral("followSpeed2")))
        SettingAccess::readElements(object.value(QStringLiteral("followSpeed2")), [this](int i, const QJsonValue &e) {
            return followSpeed2SetAt(i, SettingAccess::jsonDouble(e));
        });
    if (object.contains(QStringLiteral("airPressure2")))
        SettingAccess::readElements(object.value(QStringLiteral("airPressure2")), [this](int i, const QJsonValue &e) {
            return airPressure2SetAt(i, SettingAccess::jsonDouble(e));
        });
    if (object.contains(QStringLiteral("isPunchAir2")))
        SettingAccess::readElements(object.value(QStringLiteral("isPunchAir2")), [this](int i, const QJsonValue &e) {
            return isPunchAir2SetAt(i, SettingAccess::jsonBool(e));
        });
    if (object.contains(QStringLiteral("punchAirTime2")))
        SettingAccess::readElements(object.value(QStringLiteral("punchAirTime2")), [this](int i, const QJsonValue &e) {
            return punchAirTime2SetAt(i, SettingAccess::jsonDouble(e));
        });
    // The third set is read even if punchLevel points elsewhere. No block looks at another key, so
    // unused sets survive a save and load.
    if (object.contains(QStringLiteral("isEnabledFollowTime3")))
        SettingAccess::readElements(object.value(QStringLiteral("isEnabledFollowTime3")), [this](int i, const QJsonValue &e) {
            return isEnabledFollowTime3SetAt(i, SettingAccess::jsonBool(e));
        });
    if (object.contains(QStringLiteral("followTime3")))
        SettingAccess::readElements(object.value(QStringLiteral("followTime3")), [this](int i, const QJsonValue &e) {
            return followTime3SetAt(i, SettingAccess::jsonDouble(e));
        });
    if (object.contains(QStringLiteral("nozzleHeight3")))
        SettingAccess::readElements(object.value(QStringLiteral("nozzleHeight3")), [this](int i, const QJsonValue &e) {
            return nozzleHeight3SetAt(i, SettingAccess::jsonDouble(e));
        });
    if (object.contains(QStringLiteral("laserPower3")))
        SettingAccess::readElements(object.value(QStringLiteral("laserPower3")), [this](int i, const QJsonValue &e) {
            return laserPower3SetAt(i, SettingAccess::jsonDouble(e));
        });
    if (object.contains(QStringLiteral("laserFreq3")))
        SettingAccess::readElements(object.value(QStringLiteral("laserFreq3")), [this](int i, const QJsonValue &e) {
            return laserFreq3SetAt(i, SettingAccess::jsonDouble(e));
        });
    if (object.contains(QStringLiteral("laserDuty3")))
        SettingAccess::readElements(object.value(QStringLiteral("laserDuty3")), [this](int i, const QJsonValue &e) {
            return laserDuty3SetAt(i, SettingAccess::jsonDouble(e));
        });
    if (object.contains(QStringLiteral("focusHeight3")))
        SettingAccess::readElements(object.value(QStringLiteral("focusHeight3")), [this](int i, const QJsonValue &e) {
            return focusHeight3SetAt(i, SettingAccess::jsonDouble(e));
        });
    // Because the blocks do not depend on each other, their order matters only for the order in
    // which the signals arrive.
    if (object.contains(QStringLiteral("stopTime3")))
        SettingAccess::readElements(object.value(QStringLiteral("stopTime3")), [this](int i, const QJsonValue &e) {
            return stopTime3SetAt(i, SettingAccess::jsonDouble(e));
        });
    if (object.contains(QStringLiteral("followSpeed3")))
        SettingAccess::readElements(object.value(QStringLiteral("followSpeed3")), [this](int i, const QJsonValue &e) {
            return followSpeed3SetAt(i, SettingAccess::jsonDouble(e));
        });
    if (object.contains(QStringLiteral("airPressure3")))
        SettingAccess::readElements(object.value(QStringLiteral("airPressure3")), [this](int i, const QJsonValue &e) {
            return airPressure3SetAt(i, SettingAccess::jsonDouble(e));
        });
    if (object.contains(QStringLiteral("isPunchAir3")))
        SettingAccess::readElements(object.value(QStringLiteral("isPunchAir3")), [this](int i, const QJsonValue &e) {
            return isPunchAir3SetAt(i, SettingAccess::jsonBool(e));
        });
    if (object.contains(QStringLiteral("punchAirTime3")))
        SettingAccess::readElements(object.value(QStringLiteral("punchAirTime3")), [this](int i, const QJsonValue &e) {
            return punchAirTime3SetAt(i, SettingAccess::jsonDouble(e));
        });
    // lineSpeed1 and lineSpeed are different keys. contains compares the full name, so neither is
    // mistaken for the other.
    if (object.contains(QStringLiteral("lineSpeed1")))
        SettingAccess::readElements(object.value(QStringLiteral("lineSpeed1")), [this](int i, const QJsonValue &e) {
            return lineSpeed1SetAt(i, SettingAccess::jsonDouble(e));
        });
    if (object.contains(QStringLiteral("lineAccelerate1")))
        SettingAccess::readElements(object.value(QStringLiteral("lineAccelerate1")), [this](int i, const QJsonValue &e) {
            return lineAccelerate1SetAt(i, SettingAccess::jsonDouble(e));
        });
    if (object.contains(QStringLiteral("arcAccelerate1")))
        SettingAccess::readElements(object.value(QStringLiteral("arcAccelerate1")), [this](int i, const QJsonValue &e) {
            return arcAccelerate1SetAt(i, SettingAccess::jsonDouble(e));
        });
    if (object.contains(QStringLiteral("usePSO1")))
        SettingAccess::readElements(object.value(QStringLiteral("usePSO1")), [this](int i, const QJsonValue &e) {
            return usePSO1SetAt(i, SettingAccess::jsonBool(e));
        });
    if (object.contains(QStringLiteral("dotPitch1")))
        SettingAccess::readElements(object.value(QStringLiteral("dotPitch1")), [this](int i, const QJsonValue &e) {
            return dotPitch1SetAt(i, SettingAccess::jsonDouble(e));
        });
    // The pair maxTinyLen and maxTinyAng is loaded as two lists, so between the two blocks a layer
    // can hold its new length with its old angle.
    if (object.contains(QStringLiteral("maxTinyLen")))
        SettingAccess::readElements(object.value(QStringLiteral("maxTinyLen")), [this](int i, const QJsonValue &e) {
            return maxTinyLenSetAt(i, SettingAccess::jsonDouble(e));
        });
    if (object.contains(QStringLiteral("maxTinyAng")))
        SettingAccess::readElements(object.value(QStringLiteral("maxTinyAng")), [this](int i, const QJsonValue &e) {
            return maxTinyAngSetAt(i, SettingAccess::jsonDouble(e));
        });
    // The flags say only whether a curve is enabled for a layer. The curve's points are not part
    // of this object and are not loaded here.
    if (object.contains(QStringLiteral("isEnablePowerCurse")))
        SettingAccess::readElements(object.value(QStringLiteral("isEnablePowerCurse")), [this](int i, const QJsonValue &e) {
            return isEnablePowerCurseSetAt(i, SettingAccess::jsonBool(e));
        });
    if (object.contains(QStringLiteral("isEnableFreqCurse")))
        SettingAccess::readElements(object.value(QStringLiteral("isEnableFreqCurse")), [this](int i, const QJsonValue &e) {
            return isEnableFreqCurseSetAt(i, SettingAccess::jsonBool(e));
        });
    if (object.contains(QStringLiteral("isConstHeightCut")))
        SettingAccess::readElements(object.value(QStringLiteral("isConstHeightCut")), [this](int i, const QJsonValue &e) {
            return isConstHeightCutSetAt(i, SettingAccess::jsonBool(e));
        });
    // Text entries are read with jsonString. An empty string in the array is a value like any
    // other and clears the layer's text.
    if (object.contains(QStringLiteral("placeMaterialType")))
        SettingAccess::readElements(object.value(QStringLiteral("placeMaterialType")), [this](int i, const QJsonValue &e) {
            return placeMaterialTypeSetAt(i, SettingAccess::jsonString(e));
        });
    if (object.contains(QStringLiteral("placeThickness")))
        SettingAccess::readElements(object.value(QStringLiteral("placeThickness")), [this](int i, const QJsonValue &e) {
            return placeThicknessSetAt(i, SettingAccess::jsonString(e));
        });
    if (object.contains(QStringLiteral("placeNozzle")))
        SettingAccess::readElements(object.value(QStringLiteral("placeNozzle")), [this](int i, const QJsonValue &e) {
            return placeNozzleSetAt(i, SettingAccess::jsonString(e));
        });
    // The last block: when it returns, the signals for all loaded keys have been sent. There is no
    // closing signal for the load as a whole, so a receiver that needs the complete state has to
    // be told by the caller.
    if (object.contains(QStringLiteral("userText")))
        SettingAccess::readElements(object.value(QStringLiteral("userText")), [this](int i, const QJsonValue &e) {
            return userTextSetAt(i, SettingAccess::jsonString(e));
        });
    // </generated>
}

// Collects one layer's values under the names that layerFromJson looks for. The layer number
// itself is not written, which is what lets a file exported from layer 2 be imported into layer 5.
QJsonObject KProcessParameter::layerToJson(int layerIndex) const
{
    QJsonObject object;
    // A layer outside the range gives an empty object and not an error. exportProcessParameter
    // tests the layer itself first, so it can warn instead of writing an empty file.
    if (!isStoreLayer(layerIndex))
        return object;
    // A list shorter than the layer index (written whole from QML) adds no member.
    // <generated layerToJson>
    SettingAccess::putElement(object, QStringLiteral("lineSpeed"), lineSpeed(), layerIndex);
    // Each getter returns its whole list by value, and one entry is picked from that copy. The
    // entry therefore cannot change while it is being written, but two keys may stem from
    // different moments.
    SettingAccess::putElement(object, QStringLiteral("lineAccelerate"), lineAccelerate(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("arcAccelerate"), arcAccelerate(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("liftHeight"), liftHeight(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("nozzleHeight"), nozzleHeight(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("laserPower"), laserPower(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("laserFreq"), laserFreq(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("laserDuty"), laserDuty(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("focusHeight"), focusHeight(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("stopTime"), stopTime(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("airPressure"), airPressure(), layerIndex);
    // Where toJson writes an array of flags under this name, a single value stands here. The two
    // formats share their keys but not their shape, so one cannot be loaded in place of the other.
    SettingAccess::putElement(object, QStringLiteral("usePSO"), usePSO(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("dotPitch"), dotPitch(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("laserOffDelay"), laserOffDelay(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("airType"), airType(), layerIndex);
    // The lead values are written even when they equal the main ones, so the reader needs no rule
    // for filling gaps.
    SettingAccess::putElement(object, QStringLiteral("leadLineSpeed"), leadLineSpeed(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("leadLaserPower"), leadLaserPower(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("leadLaserFreq"), leadLaserFreq(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("leadLaserDuty"), leadLaserDuty(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("leadUsePSO"), leadUsePSO(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("leadDotPitch"), leadDotPitch(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("punchLevel"), punchLevel(), layerIndex);
    // The three numbered sets are written in full whatever punchLevel says, so the receiving layer
    // also gets the values of sets that are not in use.
    SettingAccess::putElement(object, QStringLiteral("isEnabledFollowTime1"), isEnabledFollowTime1(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("followTime1"), followTime1(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("nozzleHeight1"), nozzleHeight1(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("laserPower1"), laserPower1(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("laserFreq1"), laserFreq1(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("laserDuty1"), laserDuty1(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("focusHeight1"), focusHeight1(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("stopTime1"), stopTime1(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("followSpeed1"), followSpeed1(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("airPressure1"), airPressure1(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("isPunchAir1"), isPunchAir1(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("punchAirTime1"), punchAirTime1(), layerIndex);
    // As in the loaders, the digit in the key and the digit in the getter must match; a slip would
    // store one set's value under another set's name.
    SettingAccess::putElement(object, QStringLiteral("isEnabledFollowTime2"), isEnabledFollowTime2(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("followTime2"), followTime2(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("nozzleHeight2"), nozzleHeight2(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("laserPower2"), laserPower2(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("laserFreq2"), laserFreq2(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("laserDuty2"), laserDuty2(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("focusHeight2"), focusHeight2(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("stopTime2"), stopTime2(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("followSpeed2"), followSpeed2(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("airPressure2"), airPressure2(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("isPunchAir2"), isPunchAir2(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("punchAirTime2"), punchAirTime2(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("isEnabledFollowTime3"), isEnabledFollowTime3(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("followTime3"), followTime3(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("nozzleHeight3"), nozzleHeight3(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("laserPower3"), laserPower3(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("laserFreq3"), laserFreq3(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("laserDuty3"), laserDuty3(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("focusHeight3"), focusHeight3(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("stopTime3"), stopTime3(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("followSpeed3"), followSpeed3(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("airPressure3"), airPressure3(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("isPunchAir3"), isPunchAir3(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("punchAirTime3"), punchAirTime3(), layerIndex);
    // From here the order differs from that of the accessors further down. It does not matter,
    // because QJsonObject sorts its keys.
    SettingAccess::putElement(object, QStringLiteral("lineSpeed1"), lineSpeed1(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("usePSO1"), usePSO1(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("dotPitch1"), dotPitch1(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("maxTinyLen"), maxTinyLen(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("maxTinyAng"), maxTinyAng(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("isEnablePowerCurse"), isEnablePowerCurse(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("isEnableFreqCurse"), isEnableFreqCurse(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("isConstHeightCut"), isConstHeightCut(), layerIndex);
    // These four entries are free text. They travel with the numbers, so an exported file also
    // describes the material, thickness and nozzle it was stored for.
    SettingAccess::putElement(object, QStringLiteral("placeMaterialType"), placeMaterialType(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("placeThickness"), placeThickness(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("placeNozzle"), placeNozzle(), layerIndex);
    SettingAccess::putElement(object, QStringLiteral("userText"), userText(), layerIndex);
    // </generated>
    return object;
}

// Writes one layer and leaves the other layers alone. Each block takes a copy of a list, changes
// the entry at layerIndex and gives the copy to the setter, so a parameter sends at most one
// signal. A key that is absent keeps the layer's present value and does not bring back the start
// value.
void KProcessParameter::layerFromJson(const QJsonObject &object, int layerIndex)
{
    // Also rules out negative numbers, which is why the blocks below test only the upper bound.
    if (!isStoreLayer(layerIndex))
        return;
    // <generated layerFromJson>
    if (object.contains(QStringLiteral("lineSpeed"))) {
        // The getter returns by value, and QList detaches on the first write. The stored list
        // stays untouched until the setter is called.
        auto list = lineSpeed();
        // A list can be shorter than LayerCount when it was replaced as a whole. The value is then
        // dropped, since writing past the end is not allowed and no filler is made up for the
        // layers between.
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonDouble(object.value(QStringLiteral("lineSpeed")));
            // The setter compares and signals. Importing a value the layer already has should
            // therefore pass without a needless update, as far as assign reports no change.
            setLineSpeed(list);
        }
    }
    // Each parameter is complete before the next one starts. A slot that runs on lineSpeedChanged
    // can see the new speed next to the old acceleration.
    if (object.contains(QStringLiteral("lineAccelerate"))) {
        auto list = lineAccelerate();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonDouble(object.value(QStringLiteral("lineAccelerate")));
            setLineAccelerate(list);
        }
    }
    if (object.contains(QStringLiteral("arcAccelerate"))) {
        auto list = arcAccelerate();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonDouble(object.value(QStringLiteral("arcAccelerate")));
            setArcAccelerate(list);
        }
    }
    // A traced case: the lift heights are 10, 10, 10, the file says 15 and the layer is 1. The
    // copy becomes 10, 15, 10 and replaces the stored list.
    if (object.contains(QStringLiteral("liftHeight"))) {
        auto list = liftHeight();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonDouble(object.value(QStringLiteral("liftHeight")));
            setLiftHeight(list);
        }
    }
    // Concerns the main height only. The numbered heights have blocks of their own, so a file that
    // carries just nozzleHeight leaves them as they were.
    if (object.contains(QStringLiteral("nozzleHeight"))) {
        auto list = nozzleHeight();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonDouble(object.value(QStringLiteral("nozzleHeight")));
            setNozzleHeight(list);
        }
    }
    // The power is taken from the file as it stands and is not compared with the machine's
    // maxPower on the way.
    if (object.contains(QStringLiteral("laserPower"))) {
        auto list = laserPower();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonDouble(object.value(QStringLiteral("laserPower")));
            setLaserPower(list);
        }
    }
    if (object.contains(QStringLiteral("laserFreq"))) {
        auto list = laserFreq();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonDouble(object.value(QStringLiteral("laserFreq")));
            setLaserFreq(list);
        }
    }
    // No block depends on another one having run, so a file may hold any selection of keys. One
    // that holds only laserDuty changes that single number.
    if (object.contains(QStringLiteral("laserDuty"))) {
        auto list = laserDuty();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonDouble(object.value(QStringLiteral("laserDuty")));
            setLaserDuty(list);
        }
    }
    if (object.contains(QStringLiteral("focusHeight"))) {
        auto list = focusHeight();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonDouble(object.value(QStringLiteral("focusHeight")));
            setFocusHeight(list);
        }
    }
    // Zero in the file is stored as zero. Only the presence of the key decides whether the entry
    // is written.
    if (object.contains(QStringLiteral("stopTime"))) {
        auto list = stopTime();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonDouble(object.value(QStringLiteral("stopTime")));
            setStopTime(list);
        }
    }
    if (object.contains(QStringLiteral("airPressure"))) {
        auto list = airPressure();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonDouble(object.value(QStringLiteral("airPressure")));
            setAirPressure(list);
        }
    }
    // The elements of a QList<bool> are real bool objects, so the subscript below writes into the
    // copy like in any other list.
    if (object.contains(QStringLiteral("usePSO"))) {
        auto list = usePSO();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonBool(object.value(QStringLiteral("usePSO")));
            setUsePSO(list);
        }
    }
    // Applied regardless of the flag handled just before, so a layer with usePSO off still
    // receives its pitch.
    if (object.contains(QStringLiteral("dotPitch"))) {
        auto list = dotPitch();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonDouble(object.value(QStringLiteral("dotPitch")));
            setDotPitch(list);
        }
    }
    if (object.contains(QStringLiteral("laserOffDelay"))) {
        auto list = laserOffDelay();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonDouble(object.value(QStringLiteral("laserOffDelay")));
            setLaserOffDelay(list);
        }
    }
    if (object.contains(QStringLiteral("airType"))) {
        auto list = airType();
        if (layerIndex < list.size()) {
            // The list holds ints and JSON holds doubles, so the number is cut down before it is
            // stored. fromJson treats this key in the same way.
            list[layerIndex] = SettingAccess::jsonTruncatedInt(object.value(QStringLiteral("airType")));
            setAirType(list);
        }
    }
    // The lead parameters are patched separately from the main ones. After importing a file with
    // only lineSpeed, the layer's lead speed is what it was before.
    if (object.contains(QStringLiteral("leadLineSpeed"))) {
        auto list = leadLineSpeed();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonDouble(object.value(QStringLiteral("leadLineSpeed")));
            setLeadLineSpeed(list);
        }
    }
    // A lead power of 0 is written like any other number and is not replaced by laserPower.
    if (object.contains(QStringLiteral("leadLaserPower"))) {
        auto list = leadLaserPower();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonDouble(object.value(QStringLiteral("leadLaserPower")));
            setLeadLaserPower(list);
        }
    }
    if (object.contains(QStringLiteral("leadLaserFreq"))) {
        auto list = leadLaserFreq();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonDouble(object.value(QStringLiteral("leadLaserFreq")));
            setLeadLaserFreq(list);
        }
    }
    if (object.contains(QStringLiteral("leadLaserDuty"))) {
        auto list = leadLaserDuty();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonDouble(object.value(QStringLiteral("leadLaserDuty")));
            setLeadLaserDuty(list);
        }
    }
    // Sits between the lead duty and the lead pitch, so the flag's signal goes out before the new
    // pitch is in place. A slot should read leadDotPitch again on its own signal.
    if (object.contains(QStringLiteral("leadUsePSO"))) {
        auto list = leadUsePSO();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonBool(object.value(QStringLiteral("leadUsePSO")));
            setLeadUsePSO(list);
        }
    }
    if (object.contains(QStringLiteral("leadDotPitch"))) {
        auto list = leadDotPitch();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonDouble(object.value(QStringLiteral("leadDotPitch")));
            setLeadDotPitch(list);
        }
    }
    if (object.contains(QStringLiteral("punchLevel"))) {
        auto list = punchLevel();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonTruncatedInt(object.value(QStringLiteral("punchLevel")));
            setPunchLevel(list);
        }
    }
    // The flag is stored before the time it belongs to. Between the two blocks the layer may have
    // the new flag with the old followTime1.
    if (object.contains(QStringLiteral("isEnabledFollowTime1"))) {
        auto list = isEnabledFollowTime1();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonBool(object.value(QStringLiteral("isEnabledFollowTime1")));
            setIsEnabledFollowTime1(list);
        }
    }
    if (object.contains(QStringLiteral("followTime1"))) {
        auto list = followTime1();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonDouble(object.value(QStringLiteral("followTime1")));
            setFollowTime1(list);
        }
    }
    // Same steps as for nozzleHeight, but on a list with its own mutex and signal. Code that shows
    // both heights has to listen to both signals.
    if (object.contains(QStringLiteral("nozzleHeight1"))) {
        auto list = nozzleHeight1();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonDouble(object.value(QStringLiteral("nozzleHeight1")));
            setNozzleHeight1(list);
        }
    }
    // The set's power, frequency and duty are three separate writes, so there is no moment at
    // which all three change together. Code that needs a matching set should read it after this
    // method has returned.
    if (object.contains(QStringLiteral("laserPower1"))) {
        auto list = laserPower1();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonDouble(object.value(QStringLiteral("laserPower1")));
            setLaserPower1(list);
        }
    }
    if (object.contains(QStringLiteral("laserFreq1"))) {
        auto list = laserFreq1();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonDouble(object.value(QStringLiteral("laserFreq1")));
            setLaserFreq1(list);
        }
    }
    if (object.contains(QStringLiteral("laserDuty1"))) {
        auto list = laserDuty1();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonDouble(object.value(QStringLiteral("laserDuty1")));
            setLaserDuty1(list);
        }
    }
    if (object.contains(QStringLiteral("focusHeight1"))) {
        auto list = focusHeight1();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonDouble(object.value(QStringLiteral("focusHeight1")));
            setFocusHeight1(list);
        }
    }
    if (object.contains(QStringLiteral("stopTime1"))) {
        auto list = stopTime1();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonDouble(object.value(QStringLiteral("stopTime1")));
            setStopTime1(list);
        }
    }
    // Has no counterpart among the main parameters, so there is nothing to fall back to when the
    // key is absent: the previous value stays.
    if (object.contains(QStringLiteral("followSpeed1"))) {
        auto list = followSpeed1();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonDouble(object.value(QStringLiteral("followSpeed1")));
            setFollowSpeed1(list);
        }
    }
    if (object.contains(QStringLiteral("airPressure1"))) {
        auto list = airPressure1();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonDouble(object.value(QStringLiteral("airPressure1")));
            setAirPressure1(list);
        }
    }
    // Turning the punch air off does not clear punchAirTime1; that entry changes only if its own
    // key is in the file.
    if (object.contains(QStringLiteral("isPunchAir1"))) {
        auto list = isPunchAir1();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonBool(object.value(QStringLiteral("isPunchAir1")));
            setIsPunchAir1(list);
        }
    }
    if (object.contains(QStringLiteral("punchAirTime1"))) {
        auto list = punchAirTime1();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonDouble(object.value(QStringLiteral("punchAirTime1")));
            setPunchAirTime1(list);
        }
    }
    // The second set starts here. The key string occurs twice in a block, and the getter and
    // setter must belong to the same list, or one set's values would end up in the other.
    if (object.contains(QStringLiteral("isEnabledFollowTime2"))) {
        auto list = isEnabledFollowTime2();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonBool(object.value(QStringLiteral("isEnabledFollowTime2")));
            setIsEnabledFollowTime2(list);
        }
    }
    if (object.contains(QStringLiteral("followTime2"))) {
        auto list = followTime2();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonDouble(object.value(QStringLiteral("followTime2")));
            setFollowTime2(list);
        }
    }
    if (object.contains(QStringLiteral("nozzleHeight2"))) {
        auto list = nozzleHeight2();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonDouble(object.value(QStringLiteral("nozzleHeight2")));
            setNozzleHeight2(list);
        }
    }
    // A file that carries laserPower2 but neither laserPower1 nor laserPower3 changes just this
    // one of the three.
    if (object.contains(QStringLiteral("laserPower2"))) {
        auto list = laserPower2();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonDouble(object.value(QStringLiteral("laserPower2")));
            setLaserPower2(list);
        }
    }
    if (object.contains(QStringLiteral("laserFreq2"))) {
        auto list = laserFreq2();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonDouble(object.value(QStringLiteral("laserFreq2")));
            setLaserFreq2(list);
        }
    }
    if (object.contains(QStringLiteral("laserDuty2"))) {
        auto list = laserDuty2();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonDouble(object.value(QStringLiteral("laserDuty2")));
            setLaserDuty2(list);
        }
    }
    if (object.contains(QStringLiteral("focusHeight2"))) {
        auto list = focusHeight2();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonDouble(object.value(QStringLiteral("focusHeight2")));
            setFocusHeight2(list);
        }
    }
    if (object.contains(QStringLiteral("stopTime2"))) {
        auto list = stopTime2();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonDouble(object.value(QStringLiteral("stopTime2")));
            setStopTime2(list);
        }
    }
    // The whole list is handed over although one entry differs, because the setter has no index.
    // followSpeed2SetAt would change the entry directly and is what fromJson uses.
    if (object.contains(QStringLiteral("followSpeed2"))) {
        auto list = followSpeed2();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonDouble(object.value(QStringLiteral("followSpeed2")));
            setFollowSpeed2(list);
        }
    }
    if (object.contains(QStringLiteral("airPressure2"))) {
        auto list = airPressure2();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonDouble(object.value(QStringLiteral("airPressure2")));
            setAirPressure2(list);
        }
    }
    if (object.contains(QStringLiteral("isPunchAir2"))) {
        auto list = isPunchAir2();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonBool(object.value(QStringLiteral("isPunchAir2")));
            setIsPunchAir2(list);
        }
    }
    if (object.contains(QStringLiteral("punchAirTime2"))) {
        auto list = punchAirTime2();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonDouble(object.value(QStringLiteral("punchAirTime2")));
            setPunchAirTime2(list);
        }
    }
    // The third set is taken over even if the layer's punchLevel does not call for it, which
    // matches layerToJson writing it without a condition.
    if (object.contains(QStringLiteral("isEnabledFollowTime3"))) {
        auto list = isEnabledFollowTime3();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonBool(object.value(QStringLiteral("isEnabledFollowTime3")));
            setIsEnabledFollowTime3(list);
        }
    }
    if (object.contains(QStringLiteral("followTime3"))) {
        auto list = followTime3();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonDouble(object.value(QStringLiteral("followTime3")));
            setFollowTime3(list);
        }
    }
    if (object.contains(QStringLiteral("nozzleHeight3"))) {
        auto list = nozzleHeight3();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonDouble(object.value(QStringLiteral("nozzleHeight3")));
            setNozzleHeight3(list);
        }
    }
    // Receivers of laserPower3Changed are not told the layer. When they show only the selected
    // layer, they have to fetch its entry again in any case.
    if (object.contains(QStringLiteral("laserPower3"))) {
        auto list = laserPower3();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonDouble(object.value(QStringLiteral("laserPower3")));
            setLaserPower3(list);
        }
    }
    if (object.contains(QStringLiteral("laserFreq3"))) {
        auto list = laserFreq3();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonDouble(object.value(QStringLiteral("laserFreq3")));
            setLaserFreq3(list);
        }
    }
    if (object.contains(QStringLiteral("laserDuty3"))) {
        auto list = laserDuty3();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonDouble(object.value(QStringLiteral("laserDuty3")));
            setLaserDuty3(list);
        }
    }
    if (object.contains(QStringLiteral("focusHeight3"))) {
        auto list = focusHeight3();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonDouble(object.value(QStringLiteral("focusHeight3")));
            setFocusHeight3(list);
        }
    }
    if (object.contains(QStringLiteral("stopTime3"))) {
        auto list = stopTime3();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonDouble(object.value(QStringLiteral("stopTime3")));
            setStopTime3(list);
        }
    }
    // By now the earlier blocks have already sent their signals. Nothing is rolled back if a later
    // key turns out to be absent, so an import is a row of single changes and not one transaction.
    if (object.contains(QStringLiteral("followSpeed3"))) {
        auto list = followSpeed3();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonDouble(object.value(QStringLiteral("followSpeed3")));
            setFollowSpeed3(list);
        }
    }
    if (object.contains(QStringLiteral("airPressure3"))) {
        auto list = airPressure3();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonDouble(object.value(QStringLiteral("airPressure3")));
            setAirPressure3(list);
        }
    }
    if (object.contains(QStringLiteral("isPunchAir3"))) {
        auto list = isPunchAir3();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonBool(object.value(QStringLiteral("isPunchAir3")));
            setIsPunchAir3(list);
        }
    }
    if (object.contains(QStringLiteral("punchAirTime3"))) {
        auto list = punchAirTime3();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonDouble(object.value(QStringLiteral("punchAirTime3")));
            setPunchAirTime3(list);
        }
    }
    // contains looks for the full key, so a file with lineSpeed alone does not trigger this block.
    if (object.contains(QStringLiteral("lineSpeed1"))) {
        auto list = lineSpeed1();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonDouble(object.value(QStringLiteral("lineSpeed1")));
            setLineSpeed1(list);
        }
    }
    // Handled apart from usePSO and leadUsePSO: three flags, three lists. Switching one of them
    // has no effect on the other two.
    if (object.contains(QStringLiteral("usePSO1"))) {
        auto list = usePSO1();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonBool(object.value(QStringLiteral("usePSO1")));
            setUsePSO1(list);
        }
    }
    if (object.contains(QStringLiteral("dotPitch1"))) {
        auto list = dotPitch1();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonDouble(object.value(QStringLiteral("dotPitch1")));
            setDotPitch1(list);
        }
    }
    // Both limits for tiny pieces are optional in the file. If only maxTinyLen is given, the layer
    // keeps its angle, 0.3 if it was never changed.
    if (object.contains(QStringLiteral("maxTinyLen"))) {
        auto list = maxTinyLen();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonDouble(object.value(QStringLiteral("maxTinyLen")));
            setMaxTinyLen(list);
        }
    }
    if (object.contains(QStringLiteral("maxTinyAng"))) {
        auto list = maxTinyAng();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonDouble(object.value(QStringLiteral("maxTinyAng")));
            setMaxTinyAng(list);
        }
    }
    // Turns the power curve on or off for this layer only. The shape of the curve is not in the
    // file, so the layer uses whatever curve is defined elsewhere.
    if (object.contains(QStringLiteral("isEnablePowerCurse"))) {
        auto list = isEnablePowerCurse();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonBool(object.value(QStringLiteral("isEnablePowerCurse")));
            setIsEnablePowerCurse(list);
        }
    }
    if (object.contains(QStringLiteral("isEnableFreqCurse"))) {
        auto list = isEnableFreqCurse();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonBool(object.value(QStringLiteral("isEnableFreqCurse")));
            setIsEnableFreqCurse(list);
        }
    }
    if (object.contains(QStringLiteral("isConstHeightCut"))) {
        auto list = isConstHeightCut();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonBool(object.value(QStringLiteral("isConstHeightCut")));
            setIsConstHeightCut(list);
        }
    }
    // The text describes the settings and does not steer the import: it is not compared with the
    // text the layer already has.
    if (object.contains(QStringLiteral("placeMaterialType"))) {
        auto list = placeMaterialType();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonString(object.value(QStringLiteral("placeMaterialType")));
            setPlaceMaterialType(list);
        }
    }
    // Handled as text, like the nozzle after it. No number is parsed, so an entry with a unit in
    // it is kept as it was written.
    if (object.contains(QStringLiteral("placeThickness"))) {
        auto list = placeThickness();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonString(object.value(QStringLiteral("placeThickness")));
            setPlaceThickness(list);
        }
    }
    if (object.contains(QStringLiteral("placeNozzle"))) {
        auto list = placeNozzle();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonString(object.value(QStringLiteral("placeNozzle")));
            setPlaceNozzle(list);
        }
    }
    // An empty string in the file clears the layer's text, whereas leaving the key out keeps it.
    if (object.contains(QStringLiteral("userText"))) {
        auto list = userText();
        if (layerIndex < list.size()) {
            list[layerIndex] = SettingAccess::jsonString(object.value(QStringLiteral("userText")));
            setUserText(list);
        }
    }
    // </generated>
}

// Asks for a file name and writes the layer as indented JSON. The layer is tested before the
// dialog opens, so the user is not asked for a name that could not be used. The values are
// collected only after the dialog closes, so changes made while it was open are included.
void KProcessParameter::exportProcessParameter(int layerIndex)
{
    if (!isStoreLayer(layerIndex)) {
        warn(tr("导出工艺参数失败：图层序号无效"));
        return;
    }
    const QString fileName = KInteraction::saveFileName(tr("导出工艺参数"), QString(), QString::fromLatin1(storeFilter));
    // An empty name means that the user cancelled. This is not a failure, so there is no warning.
    if (fileName.isEmpty())
        return;
    // toJson gives UTF-8 bytes, so the Chinese or other text in the layer's fields survives. The
    // write counts as done only if writeWholeFile returns true.
    if (!writeWholeFile(fileName, QJsonDocument(layerToJson(layerIndex)).toJson(QJsonDocument::Indented)))
        warn(tr("导出工艺参数失败：无法写入文件"));
}

// Reads a file and applies it to the given layer, which need not be the one it was exported from.
// The tests run before the first change: a wrong layer, an unreadable file or broken JSON leaves
// all parameters as they were.
void KProcessParameter::importProcessParameter(int layerIndex)
{
    if (!isStoreLayer(layerIndex)) {
        warn(tr("导入工艺参数失败：图层序号无效"));
        return;
    }
    const QString fileName = KInteraction::openFileName(tr("导入工艺参数"), QString(), QString::fromLatin1(storeFilter));
    // Cancelling the dialog gives an empty name and ends the import without a message.
    if (fileName.isEmpty())
        return;
    // A local object, so its destructor closes the file on each way out, including the error
    // returns.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        warn(tr("导入工艺参数失败：无法打开文件"));
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // Two tests are needed: text such as [1, 2] parses without an error but is an array, and
    // layerFromJson needs an object. An empty file fails as well, since it gives no object.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        warn(tr("导入工艺参数失败：文件格式错误"));
        return;
    }
    // Unknown keys in the file are ignored and absent ones leave the layer's values alone. So an
    // object without a single known key is accepted and changes nothing, with no warning.
    layerFromJson(document.object(), layerIndex);
}

// <generated accessors>
QList<double> KProcessParameter::lineSpeed() const { return SettingAccess::copy(m_lineSpeedMutex, m_lineSpeed); }
// The list and its mutex go to assign together, and the result decides whether the signal is sent.
// The other list setters follow the same pattern, each with its own mutex, so work on one
// parameter does not block another.
void KProcessParameter::setLineSpeed(const QList<double> & value)
{
    if (SettingAccess::assign(m_lineSpeedMutex, m_lineSpeed, value))
        emit lineSpeedChanged();
}
// Reads one layer's entry and spares the caller a copy of the list. Unlike the list getter it is
// not const, so it cannot be called through a const pointer or from const methods such as
// layerToJson.
double KProcessParameter::lineSpeedGetAt(int idx) { return SettingAccess::getAt(m_lineSpeedMutex, m_lineSpeed, idx); }
// The way in for fromJson, whereas layerFromJson uses the list setter. Both have to send the
// signal, or one kind of loading would leave the display out of date.
bool KProcessParameter::lineSpeedSetAt(int idx, double value)
{
    if (!SettingAccess::setAt(m_lineSpeedMutex, m_lineSpeed, idx, value))
        return false;
    // Sent after the store, so a directly connected slot that calls lineSpeed() gets the new
    // value. The signal carries no layer number, so receivers read the list again.
    emit lineSpeedChanged();
    return true;
}

// The result is the caller's own copy. Editing it changes nothing here until it is passed to
// setLineAccelerate.
QList<double> KProcessParameter::lineAccelerate() const { return SettingAccess::copy(m_lineAccelerateMutex, m_lineAccelerate); }
void KProcessParameter::setLineAccelerate(const QList<double> & value)
{
    if (SettingAccess::assign(m_lineAccelerateMutex, m_lineAccelerate, value))
        emit lineAccelerateChanged();
}
double KProcessParameter::lineAccelerateGetAt(int idx) { return SettingAccess::getAt(m_lineAccelerateMutex, m_lineAccelerate, idx); }
// Meant for a change to a single layer: with 3000.0 throughout, an index of 2 and a value of
// 2500.0 concern the third layer only.
bool KProcessParameter::lineAccelerateSetAt(int idx, double value)
{
    if (!SettingAccess::setAt(m_lineAccelerateMutex, m_lineAccelerate, idx, value))
        return false;
    emit lineAccelerateChanged();
    return true;
}

QList<double> KProcessParameter::arcAccelerate() const { return SettingAccess::copy(m_arcAccelerateMutex, m_arcAccelerate); }
// Arc and line acceleration both start at 3000.0 but are separate lists. Lowering one of them
// leaves the other where it is.
void KProcessParameter::setArcAccelerate(const QList<double> & value)
{
    if (SettingAccess::assign(m_arcAccelerateMutex, m_arcAccelerate, value))
        emit arcAccelerateChanged();
}
double KProcessParameter::arcAccelerateGetAt(int idx) { return SettingAccess::getAt(m_arcAccelerateMutex, m_arcAccelerate, idx); }
// The return value separates an accepted index from a refused one; the signal alone would not tell
// the caller, since it stays silent on a refusal.
bool KProcessParameter::arcAccelerateSetAt(int idx, double value)
{
    if (!SettingAccess::setAt(m_arcAccelerateMutex, m_arcAccelerate, idx, value))
        return false;
    emit arcAccelerateChanged();
    return true;
}

QList<double> KProcessParameter::liftHeight() const { return SettingAccess::copy(m_liftHeightMutex, m_liftHeight); }
// Replaces the heights of all layers. To change one layer this way, take liftHeight(), edit the
// copy and pass it back, as layerFromJson does; liftHeightSetAt needs only the index and the
// value.
void KProcessParameter::setLiftHeight(const QList<double> & value)
{
    if (SettingAccess::assign(m_liftHeightMutex, m_liftHeight, value))
        emit liftHeightChanged();
}
double KProcessParameter::liftHeightGetAt(int idx) { return SettingAccess::getAt(m_liftHeightMutex, m_liftHeight, idx); }
// Two threads that change different layers should use this form. With the list getter and setter,
// the one that writes last would put back its older copy of the other's entry.
bool KProcessParameter::liftHeightSetAt(int idx, double value)
{
    if (!SettingAccess::setAt(m_liftHeightMutex, m_liftHeight, idx, value))
        return false;
    emit liftHeightChanged();
    return true;
}

QList<double> KProcessParameter::nozzleHeight() const { return SettingAccess::copy(m_nozzleHeightMutex, m_nozzleHeight); }
// Does not touch nozzleHeight1, nozzleHeight2 or nozzleHeight3. A fresh object holds 5.0 here and
// 10.0 in those three.
void KProcessParameter::setNozzleHeight(const QList<double> & value)
{
    if (SettingAccess::assign(m_nozzleHeightMutex, m_nozzleHeight, value))
        emit nozzleHeightChanged();
}
double KProcessParameter::nozzleHeightGetAt(int idx) { return SettingAccess::getAt(m_nozzleHeightMutex, m_nozzleHeight, idx); }
// Callers pass the layer as index. The index is judged by the length of the list as it is now,
// which can differ from LayerCount after setNozzleHeight was given a shorter list.
bool KProcessParameter::nozzleHeightSetAt(int idx, double value)
{
    if (!SettingAccess::setAt(m_nozzleHeightMutex, m_nozzleHeight, idx, value))
        return false;
    emit nozzleHeightChanged();
    return true;
}

QList<double> KProcessParameter::laserPower() const { return SettingAccess::copy(m_laserPowerMutex, m_laserPower); }
// The maxPower setting of KDeviceConfig plays no part here, so a limit has to be applied by the
// caller or where the power is used.
void KProcessParameter::setLaserPower(const QList<double> & value)
{
    if (SettingAccess::assign(m_laserPowerMutex, m_laserPower, value))
        emit laserPowerChanged();
}
double KProcessParameter::laserPowerGetAt(int idx) { return SettingAccess::getAt(m_laserPowerMutex, m_laserPower, idx); }
// The new power is in place before laserPowerChanged goes out, while frequency and duty are still
// unchanged at that point. A receiver that combines the three is called again when the others
// change.
bool KProcessParameter::laserPowerSetAt(int idx, double value)
{
    if (!SettingAccess::setAt(m_laserPowerMutex, m_laserPower, idx, value))
        return false;
    emit laserPowerChanged();
    return true;
}

QList<double> KProcessParameter::laserFreq() const { return SettingAccess::copy(m_laserFreqMutex, m_laserFreq); }
// Power, frequency and duty have three mutexes. Reading the three lists during an import can
// therefore give a new power next to an old frequency.
void KProcessParameter::setLaserFreq(const QList<double> & value)
{
    if (SettingAccess::assign(m_laserFreqMutex, m_laserFreq, value))
        emit laserFreqChanged();
}
double KProcessParameter::laserFreqGetAt(int idx) { return SettingAccess::getAt(m_laserFreqMutex, m_laserFreq, idx); }
// fromJson calls this once for each stored layer, so a receiver of laserFreqChanged should do
// little work or collect several calls into one.
bool KProcessParameter::laserFreqSetAt(int idx, double value)
{
    if (!SettingAccess::setAt(m_laserFreqMutex, m_laserFreq, idx, value))
        return false;
    emit laserFreqChanged();
    return true;
}

QList<double> KProcessParameter::laserDuty() const { return SettingAccess::copy(m_laserDutyMutex, m_laserDuty); }
// The number is passed on without scaling: the start value of 50.0 is what a reader gets back from
// laserDuty().
void KProcessParameter::setLaserDuty(const QList<double> & value)
{
    if (SettingAccess::assign(m_laserDutyMutex, m_laserDuty, value))
        emit laserDutyChanged();
}
double KProcessParameter::laserDutyGetAt(int idx) { return SettingAccess::getAt(m_laserDutyMutex, m_laserDuty, idx); }
// A double parameter also accepts an int, so an index and a value given in the wrong order still
// compile. The layer comes first.
bool KProcessParameter::laserDutySetAt(int idx, double value)
{
    if (!SettingAccess::setAt(m_laserDutyMutex, m_laserDuty, idx, value))
        return false;
    emit laserDutyChanged();
    return true;
}

QList<double> KProcessParameter::focusHeight() const { return SettingAccess::copy(m_focusHeightMutex, m_focusHeight); }
// The start value 0.0 has no special meaning here. Negative heights take the same path as positive
// ones.
void KProcessParameter::setFocusHeight(const QList<double> & value)
{
    if (SettingAccess::assign(m_focusHeightMutex, m_focusHeight, value))
        emit focusHeightChanged();
}
double KProcessParameter::focusHeightGetAt(int idx) { return SettingAccess::getAt(m_focusHeightMutex, m_focusHeight, idx); }
// Returns false before the signal when the store is refused, so receivers do not refresh for a
// layer that was not written.
bool KProcessParameter::focusHeightSetAt(int idx, double value)
{
    if (!SettingAccess::setAt(m_focusHeightMutex, m_focusHeight, idx, value))
        return false;
    emit focusHeightChanged();
    return true;
}

QList<double> KProcessParameter::stopTime() const { return SettingAccess::copy(m_stopTimeMutex, m_stopTime); }
// Belongs to the main settings. The numbered sets keep stopTime1 to stopTime3 in lists of their
// own, which this call leaves alone.
void KProcessParameter::setStopTime(const QList<double> & value)
{
    if (SettingAccess::assign(m_stopTimeMutex, m_stopTime, value))
        emit stopTimeChanged();
}
double KProcessParameter::stopTimeGetAt(int idx) { return SettingAccess::getAt(m_stopTimeMutex, m_stopTime, idx); }
// Zero is accepted like any other number, and it is also the start value, so a stored 0.0 cannot
// be told from an entry that was never set.
bool KProcessParameter::stopTimeSetAt(int idx, double value)
{
    if (!SettingAccess::setAt(m_stopTimeMutex, m_stopTime, idx, value))
        return false;
    emit stopTimeChanged();
    return true;
}

QList<double> KProcessParameter::airPressure() const { return SettingAccess::copy(m_airPressureMutex, m_airPressure); }
// Changes the pressure and not the kind of gas, which is the separate setting airType. A change of
// both takes two calls and sends two signals.
void KProcessParameter::setAirPressure(const QList<double> & value)
{
    if (SettingAccess::assign(m_airPressureMutex, m_airPressure, value))
        emit airPressureChanged();
}
double KProcessParameter::airPressureGetAt(int idx) { return SettingAccess::getAt(m_airPressureMutex, m_airPressure, idx); }
// Affects one layer's main pressure. airPressure1 to airPressure3 do not follow, even though all
// four start at 0.0.
bool KProcessParameter::airPressureSetAt(int idx, double value)
{
    if (!SettingAccess::setAt(m_airPressureMutex, m_airPressure, idx, value))
        return false;
    emit airPressureChanged();
    return true;
}

QList<bool> KProcessParameter::usePSO() const { return SettingAccess::copy(m_usePSOMutex, m_usePSO); }
// Switching the flag does not alter dotPitch, so the pitch set earlier is back in use once the
// flag is on again.
void KProcessParameter::setUsePSO(const QList<bool> & value)
{
    if (SettingAccess::assign(m_usePSOMutex, m_usePSO, value))
        emit usePSOChanged();
}
bool KProcessParameter::usePSOGetAt(int idx) { return SettingAccess::getAt(m_usePSOMutex, m_usePSO, idx); }
// Any number converts to bool in C++, so passing a pitch here by mistake would compile and store
// true for each value except zero.
bool KProcessParameter::usePSOSetAt(int idx, bool value)
{
    if (!SettingAccess::setAt(m_usePSOMutex, m_usePSO, idx, value))
        return false;
    emit usePSOChanged();
    return true;
}

QList<double> KProcessParameter::dotPitch() const { return SettingAccess::copy(m_dotPitchMutex, m_dotPitch); }
// The pitch can be set while usePSO is off and is then simply kept. Code that uses it has to look
// at the flag first, since the number alone does not show whether it applies.
void KProcessParameter::setDotPitch(const QList<double> & value)
{
    if (SettingAccess::assign(m_dotPitchMutex, m_dotPitch, value))
        emit dotPitchChanged();
}
double KProcessParameter::dotPitchGetAt(int idx) { return SettingAccess::getAt(m_dotPitchMutex, m_dotPitch, idx); }
// Does not switch usePSO on. A caller that wants the new pitch to apply at once has to set the
// flag for the same layer too.
bool KProcessParameter::dotPitchSetAt(int idx, double value)
{
    if (!SettingAccess::setAt(m_dotPitchMutex, m_dotPitch, idx, value))
        return false;
    emit dotPitchChanged();
    return true;
}

QList<double> KProcessParameter::laserOffDelay() const { return SettingAccess::copy(m_laserOffDelayMutex, m_laserOffDelay); }
// A layer has a single delay: neither the lead parameters nor the numbered sets have a list of
// this kind.
void KProcessParameter::setLaserOffDelay(const QList<double> & value)
{
    if (SettingAccess::assign(m_laserOffDelayMutex, m_laserOffDelay, value))
        emit laserOffDelayChanged();
}
double KProcessParameter::laserOffDelayGetAt(int idx) { return SettingAccess::getAt(m_laserOffDelayMutex, m_laserOffDelay, idx); }
// Starting from 0.0, a positive or negative number is passed on alike; no limit is applied in this
// method.
bool KProcessParameter::laserOffDelaySetAt(int idx, double value)
{
    if (!SettingAccess::setAt(m_laserOffDelayMutex, m_laserOffDelay, idx, value))
        return false;
    emit laserOffDelayChanged();
    return true;
}

QList<int> KProcessParameter::airType() const { return SettingAccess::copy(m_airTypeMutex, m_airType); }
// An int list, so the values are exact and the comparison of old and new has none of the rounding
// questions of the double lists.
void KProcessParameter::setAirType(const QList<int> & value)
{
    if (SettingAccess::assign(m_airTypeMutex, m_airType, value))
        emit airTypeChanged();
}
int KProcessParameter::airTypeGetAt(int idx) { return SettingAccess::getAt(m_airTypeMutex, m_airType, idx); }
bool KProcessParameter::airTypeSetAt(int idx, int value)
{
    if (!SettingAccess::setAt(m_airTypeMutex, m_airType, idx, value))
        return false;
    emit airTypeChanged();
    return true;
}

QList<double> KProcessParameter::leadLineSpeed() const { return SettingAccess::copy(m_leadLineSpeedMutex, m_leadLineSpeed); }
void KProcessParameter::setLeadLineSpeed(const QList<double> & value)
{
    if (SettingAccess::assign(m_leadLineSpeedMutex, m_leadLineSpeed, value))
        emit leadLineSpeedChanged();
}
double KProcessParameter::leadLineSpeedGetAt(int idx) { return SettingAccess::getAt(m_leadLineSpeedMutex, m_leadLineSpeed, idx); }
// Takes the layer number, not a lead number: there is one lead speed for a layer.
bool KProcessParameter::leadLineSpeedSetAt(int idx, double value)
{
    if (!SettingAccess::setAt(m_leadLineSpeedMutex, m_leadLineSpeed, idx, value))
        return false;
    emit leadLineSpeedChanged();
    return true;
}

QList<double> KProcessParameter::leadLaserPower() const { return SettingAccess::copy(m_leadLaserPowerMutex, m_leadLaserPower); }
// Starts at 0.0, and nothing in this class reads zero as a request to use laserPower. A caller
// that wants equal powers has to store the number in both lists.
void KProcessParameter::setLeadLaserPower(const QList<double> & value)
{
    if (SettingAccess::assign(m_leadLaserPowerMutex, m_leadLaserPower, value))
        emit leadLaserPowerChanged();
}
double KProcessParameter::leadLaserPowerGetAt(int idx) { return SettingAccess::getAt(m_leadLaserPowerMutex, m_leadLaserPower, idx); }
// Sends leadLaserPowerChanged only. A receiver bound to laserPowerChanged is not called for
// changes to the lead.
bool KProcessParameter::leadLaserPowerSetAt(int idx, double value)
{
    if (!SettingAccess::setAt(m_leadLaserPowerMutex, m_leadLaserPower, idx, value))
        return false;
    emit leadLaserPowerChanged();
    return true;
}

QList<double> KProcessParameter::leadLaserFreq() const { return SettingAccess::copy(m_leadLaserFreqMutex, m_leadLaserFreq); }
// Shares its start value of 30000.0 with laserFreq but not the list, so the two can drift apart
// layer by layer.
void KProcessParameter::setLeadLaserFreq(const QList<double> & value)
{
    if (SettingAccess::assign(m_leadLaserFreqMutex, m_leadLaserFreq, value))
        emit leadLaserFreqChanged();
}
double KProcessParameter::leadLaserFreqGetAt(int idx) { return SettingAccess::getAt(m_leadLaserFreqMutex, m_leadLaserFreq, idx); }
// As with the other single-entry setters, a refusal shows only in the result. Ignoring it would
// hide an index past the end.
bool KProcessParameter::leadLaserFreqSetAt(int idx, double value)
{
    if (!SettingAccess::setAt(m_leadLaserFreqMutex, m_leadLaserFreq, idx, value))
        return false;
    emit leadLaserFreqChanged();
    return true;
}

QList<double> KProcessParameter::leadLaserDuty() const { return SettingAccess::copy(m_leadLaserDutyMutex, m_leadLaserDuty); }
// Works on the lead duty of all layers in one step, with one signal, where a loop over
// leadLaserDutySetAt would send one for each accepted entry.
void KProcessParameter::setLeadLaserDuty(const QList<double> & value)
{
    if (SettingAccess::assign(m_leadLaserDutyMutex, m_leadLaserDuty, value))
        emit leadLaserDutyChanged();
}
double KProcessParameter::leadLaserDutyGetAt(int idx) { return SettingAccess::getAt(m_leadLaserDutyMutex, m_leadLaserDuty, idx); }
bool KProcessParameter::leadLaserDutySetAt(int idx, double value)
{
    if (!SettingAccess::setAt(m_leadLaserDutyMutex, m_leadLaserDuty, idx, value))
        return false;
    emit leadLaserDutyChanged();
    return true;
}

QList<bool> KProcessParameter::leadUsePSO() const { return SettingAccess::copy(m_leadUsePSOMutex, m_leadUsePSO); }
// The lead has its own flag, so a layer can use PSO on the contour and not on the lead, or the
// other way round.
void KProcessParameter::setLeadUsePSO(const QList<bool> & value)
{
    if (SettingAccess::assign(m_leadUsePSOMutex, m_leadUsePSO, value))
        emit leadUsePSOChanged();
}
bool KProcessParameter::leadUsePSOGetAt(int idx) { return SettingAccess::getAt(m_leadUsePSOMutex, m_leadUsePSO, idx); }
// The matching pitch in leadDotPitch is left alone, and so is usePSO.
bool KProcessParameter::leadUsePSOSetAt(int idx, bool value)
{
    if (!SettingAccess::setAt(m_leadUsePSOMutex, m_leadUsePSO, idx, value))
        return false;
    emit leadUsePSOChanged();
    return true;
}

QList<double> KProcessParameter::leadDotPitch() const { return SettingAccess::copy(m_leadDotPitchMutex, m_leadDotPitch); }
// Goes with leadUsePSO in the way dotPitch goes with usePSO: the number is stored regardless of
// the flag, and the flag tells whether it counts.
void KProcessParameter::setLeadDotPitch(const QList<double> & value)
{
    if (SettingAccess::assign(m_leadDotPitchMutex, m_leadDotPitch, value))
        emit leadDotPitchChanged();
}
double KProcessParameter::leadDotPitchGetAt(int idx) { return SettingAccess::getAt(m_leadDotPitchMutex, m_leadDotPitch, idx); }
// A fresh object has 5.0 here for each layer, so a reader that meets 5.0 cannot conclude that
// somebody chose it.
bool KProcessParameter::leadDotPitchSetAt(int idx, double value)
{
    if (!SettingAccess::setAt(m_leadDotPitchMutex, m_leadDotPitch, idx, value))
        return false;
    emit leadDotPitchChanged();
    return true;
}

QList<int> KProcessParameter::punchLevel() const { return SettingAccess::copy(m_punchLevelMutex, m_punchLevel); }
// The level and the three numbered sets are independent data. Lowering the level clears no set, so
// its values are still there when the level is raised again.
void KProcessParameter::setPunchLevel(const QList<int> & value)
{
    if (SettingAccess::assign(m_punchLevelMutex, m_punchLevel, value))
        emit punchLevelChanged();
}
int KProcessParameter::punchLevelGetAt(int idx) { return SettingAccess::getAt(m_punchLevelMutex, m_punchLevel, idx); }
// No upper limit is tested in this method, so code that selects a numbered set by this value must
// handle numbers outside the range it knows.
bool KProcessParameter::punchLevelSetAt(int idx, int value)
{
    if (!SettingAccess::setAt(m_punchLevelMutex, m_punchLevel, idx, value))
        return false;
    emit punchLevelChanged();
    return true;
}

QList<bool> KProcessParameter::isEnabledFollowTime1() const { return SettingAccess::copy(m_isEnabledFollowTime1Mutex, m_isEnabledFollowTime1); }
// Turns the time of the first set on or off without touching followTime1, so switching off and on
// again brings back the same time.
void KProcessParameter::setIsEnabledFollowTime1(const QList<bool> & value)
{
    if (SettingAccess::assign(m_isEnabledFollowTime1Mutex, m_isEnabledFollowTime1, value))
        emit isEnabledFollowTime1Changed();
}
bool KProcessParameter::isEnabledFollowTime1GetAt(int idx) { return SettingAccess::getAt(m_isEnabledFollowTime1Mutex, m_isEnabledFollowTime1, idx); }
// Only the first set is concerned. The flags of the second and third set are separate lists with
// signals of their own.
bool KProcessParameter::isEnabledFollowTime1SetAt(int idx, bool value)
{
    if (!SettingAccess::setAt(m_isEnabledFollowTime1Mutex, m_isEnabledFollowTime1, idx, value))
        return false;
    emit isEnabledFollowTime1Changed();
    return true;
}

QList<double> KProcessParameter::followTime1() const { return SettingAccess::copy(m_followTime1Mutex, m_followTime1); }
// Holds 2000.0 from the start although its flag starts off. The number alone therefore does not
// show that the time is in use.
void KProcessParameter::setFollowTime1(const QList<double> & value)
{
    if (SettingAccess::assign(m_followTime1Mutex, m_followTime1, value))
        emit followTime1Changed();
}
double KProcessParameter::followTime1GetAt(int idx) { return SettingAccess::getAt(m_followTime1Mutex, m_followTime1, idx); }
// May be called before the flag is set. The order of the two calls matters only to receivers,
// which see the state between them.
bool KProcessParameter::followTime1SetAt(int idx, double value)
{
    if (!SettingAccess::setAt(m_followTime1Mutex, m_followTime1, idx, value))
        return false;
    emit followTime1Changed();
    return true;
}

QList<double> KProcessParameter::nozzleHeight1() const { return SettingAccess::copy(m_nozzleHeight1Mutex, m_nozzleHeight1); }
// The first set's height starts at 10.0, twice the main nozzleHeight. Changing the main height
// later does not move this one.
void KProcessParameter::setNozzleHeight1(const QList<double> & value)
{
    if (SettingAccess::assign(m_nozzleHeight1Mutex, m_nozzleHeight1, value))
        emit nozzleHeight1Changed();
}
double KProcessParameter::nozzleHeight1GetAt(int idx) { return SettingAccess::getAt(m_nozzleHeight1Mutex, m_nozzleHeight1, idx); }
// The name differs from nozzleHeightSetAt by one digit, and both take the same arguments, so a
// mix-up compiles and changes the wrong height.
bool KProcessParameter::nozzleHeight1SetAt(int idx, double value)
{
    if (!SettingAccess::setAt(m_nozzleHeight1Mutex, m_nozzleHeight1, idx, value))
        return false;
    emit nozzleHeight1Changed();
    return true;
}

QList<double> KProcessParameter::laserPower1() const { return SettingAccess::copy(m_laserPower1Mutex, m_laserPower1); }
// Replaces the first set's power in all layers. The power of the cut itself stays in laserPower
// and is not derived from this.
void KProcessParameter::setLaserPower1(const QList<double> & value)
{
    if (SettingAccess::assign(m_laserPower1Mutex, m_laserPower1, value))
        emit laserPower1Changed();
}
double KProcessParameter::laserPower1GetAt(int idx) { return SettingAccess::getAt(m_laserPower1Mutex, m_laserPower1, idx); }
// An import into layer 4 does not come this way: it passes a full list to setLaserPower1 in which
// only entry 4 differs.
bool KProcessParameter::laserPower1SetAt(int idx, double value)
{
    if (!SettingAccess::setAt(m_laserPower1Mutex, m_laserPower1, idx, value))
        return false;
    emit laserPower1Changed();
    return true;
}

QList<double> KProcessParameter::laserFreq1() const { return SettingAccess::copy(m_laserFreq1Mutex, m_laserFreq1); }
// Belongs with laserPower1 and laserDuty1. To change all three without showing a mixed state, a
// caller has to keep receivers from acting until the third call is done.
void KProcessParameter::setLaserFreq1(const QList<double> & value)
{
    if (SettingAccess::assign(m_laserFreq1Mutex, m_laserFreq1, value))
        emit laserFreq1Changed();
}
double KProcessParameter::laserFreq1GetAt(int idx) { return SettingAccess::getAt(m_laserFreq1Mutex, m_laserFreq1, idx); }
// The check of the index and the write are left to one setAt call on the mutex and the list, so
// there is no gap here between testing and writing.
bool KProcessParameter::laserFreq1SetAt(int idx, double value)
{
    if (!SettingAccess::setAt(m_laserFreq1Mutex, m_laserFreq1, idx, value))
        return false;
    emit laserFreq1Changed();
    return true;
}

QList<double> KProcessParameter::laserDuty1() const { return SettingAccess::copy(m_laserDuty1Mutex, m_laserDuty1); }
// The percentage-like start value of 50.0 is the same in the main, lead and numbered duties, but
// each of these lists is changed by itself.
void KProcessParameter::setLaserDuty1(const QList<double> & value)
{
    if (SettingAccess::assign(m_laserDuty1Mutex, m_laserDuty1, value))
        emit laserDuty1Changed();
}
double KProcessParameter::laserDuty1GetAt(int idx) { return SettingAccess::getAt(m_laserDuty1Mutex, m_laserDuty1, idx); }
// A refused index leaves through the early return, so laserDuty1Changed stands for an accepted
// write each time it comes from this method.
bool KProcessParameter::laserDuty1SetAt(int idx, double value)
{
    if (!SettingAccess::setAt(m_laserDuty1Mutex, m_laserDuty1, idx, value))
        return false;
    emit laserDuty1Changed();
    return true;
}

QList<double> KProcessParameter::focusHeight1() const { return SettingAccess::copy(m_focusHeight1Mutex, m_focusHeight1); }
// A list of one focus height for each layer, used for the first set. focusHeight is not added to
// it or copied into it here.
void KProcessParameter::setFocusHeight1(const QList<double> & value)
{
    if (SettingAccess::assign(m_focusHeight1Mutex, m_focusHeight1, value))
        emit focusHeight1Changed();
}
double KProcessParameter::focusHeight1GetAt(int idx) { return SettingAccess::getAt(m_focusHeight1Mutex, m_focusHeight1, idx); }
// Accepts the height as it is; whether it lies within the machine's travel has to be decided by
// other code.
bool KProcessParameter::focusHeight1SetAt(int idx, double value)
{
    if (!SettingAccess::setAt(m_focusHeight1Mutex, m_focusHeight1, idx, value))
        return false;
    emit focusHeight1Changed();
    return true;
}

QList<double> KProcessParameter::stopTime1() const { return SettingAccess::copy(m_stopTime1Mutex, m_stopTime1); }
// Independent of followTime1: the two times of the set are stored, loaded and signalled
// separately.
void KProcessParameter::setStopTime1(const QList<double> & value)
{
    if (SettingAccess::assign(m_stopTime1Mutex, m_stopTime1, value))
        emit stopTime1Changed();
}
double KProcessParameter::stopTime1GetAt(int idx) { return SettingAccess::getAt(m_stopTime1Mutex, m_stopTime1, idx); }
// Starts at 0.0, so the first accepted call with another number is what gives the layer a stop
// time in this set.
bool KProcessParameter::stopTime1SetAt(int idx, double value)
{
    if (!SettingAccess::setAt(m_stopTime1Mutex, m_stopTime1, idx, value))
        return false;
    emit stopTime1Changed();
    return true;
}

QList<double> KProcessParameter::followSpeed1() const { return SettingAccess::copy(m_followSpeed1Mutex, m_followSpeed1); }
// Only the numbered sets have a follow speed. It starts at 30.0 and has nothing to do with
// lineSpeed, which starts at 200.0.
void KProcessParameter::setFollowSpeed1(const QList<double> & value)
{
    if (SettingAccess::assign(m_followSpeed1Mutex, m_followSpeed1, value))
        emit followSpeed1Changed();
}
double KProcessParameter::followSpeed1GetAt(int idx) { return SettingAccess::getAt(m_followSpeed1Mutex, m_followSpeed1, idx); }
// Zero is not refused by this method, so code that divides by the speed has to guard against it.
bool KProcessParameter::followSpeed1SetAt(int idx, double value)
{
    if (!SettingAccess::setAt(m_followSpeed1Mutex, m_followSpeed1, idx, value))
        return false;
    emit followSpeed1Changed();
    return true;
}

QList<double> KProcessParameter::airPressure1() const { return SettingAccess::copy(m_airPressure1Mutex, m_airPressure1); }
// The pressure for the first set only. It does not switch the punch air on; isPunchAir1 does that.
void KProcessParameter::setAirPressure1(const QList<double> & value)
{
    if (SettingAccess::assign(m_airPressure1Mutex, m_airPressure1, value))
        emit airPressure1Changed();
}
double KProcessParameter::airPressure1GetAt(int idx) { return SettingAccess::getAt(m_airPressure1Mutex, m_airPressure1, idx); }
// Pressure and flag can be set in either order, since neither method looks at the other list.
bool KProcessParameter::airPressure1SetAt(int idx, double value)
{
    if (!SettingAccess::setAt(m_airPressure1Mutex, m_airPressure1, idx, value))
        return false;
    emit airPressure1Changed();
    return true;
}

QList<bool> KProcessParameter::isPunchAir1() const { return SettingAccess::copy(m_isPunchAir1Mutex, m_isPunchAir1); }
// Keeps punchAirTime1 and airPressure1 as they are, so turning the air off loses no numbers.
void KProcessParameter::setIsPunchAir1(const QList<bool> & value)
{
    if (SettingAccess::assign(m_isPunchAir1Mutex, m_isPunchAir1, value))
        emit isPunchAir1Changed();
}
bool KProcessParameter::isPunchAir1GetAt(int idx) { return SettingAccess::getAt(m_isPunchAir1Mutex, m_isPunchAir1, idx); }
// Reading the result matters when the index comes from outside, for example from a file: false
// says that the flag was not taken.
bool KProcessParameter::isPunchAir1SetAt(int idx, bool value)
{
    if (!SettingAccess::setAt(m_isPunchAir1Mutex, m_isPunchAir1, idx, value))
        return false;
    emit isPunchAir1Changed();
    return true;
}

QList<double> KProcessParameter::punchAirTime1() const { return SettingAccess::copy(m_punchAirTime1Mutex, m_punchAirTime1); }
// Starts at 0.0 together with a flag that is off. Turning on isPunchAir1 alone therefore leaves a
// time of zero until one is set here.
void KProcessParameter::setPunchAirTime1(const QList<double> & value)
{
    if (SettingAccess::assign(m_punchAirTime1Mutex, m_punchAirTime1, value))
        emit punchAirTime1Changed();
}
double KProcessParameter::punchAirTime1GetAt(int idx) { return SettingAccess::getAt(m_punchAirTime1Mutex, m_punchAirTime1, idx); }
// Last of the single-entry setters for the first set. Filling a whole set for one layer takes
// twelve such calls, each with its own signal.
bool KProcessParameter::punchAirTime1SetAt(int idx, double value)
{
    if (!SettingAccess::setAt(m_punchAirTime1Mutex, m_punchAirTime1, idx, value))
        return false;
    emit punchAirTime1Changed();
    return true;
}

QList<bool> KProcessParameter::isEnabledFollowTime2() const { return SettingAccess::copy(m_isEnabledFollowTime2Mutex, m_isEnabledFollowTime2); }
// Begins the second set, a copy of the first in structure and start values. The sets do not
// inherit from each other, so a change meant for all of them has to be made three times.
void KProcessParameter::setIsEnabledFollowTime2(const QList<bool> & value)
{
    if (SettingAccess::assign(m_isEnabledFollowTime2Mutex, m_isEnabledFollowTime2, value))
        emit isEnabledFollowTime2Changed();
}
bool KProcessParameter::isEnabledFollowTime2GetAt(int idx) { return SettingAccess::getAt(m_isEnabledFollowTime2Mutex, m_isEnabledFollowTime2, idx); }
// The flag of the first set does not have to be on for this one to be stored; no order among the
// sets is enforced.
bool KProcessParameter::isEnabledFollowTime2SetAt(int idx, bool value)
{
    if (!SettingAccess::setAt(m_isEnabledFollowTime2Mutex, m_isEnabledFollowTime2, idx, value))
        return false;
    emit isEnabledFollowTime2Changed();
    return true;
}

QList<double> KProcessParameter::followTime2() const { return SettingAccess::copy(m_followTime2Mutex, m_followTime2); }
// Replaces the second set's times only. Its start value, 2000.0, equals that of the first and
// third set.
void KProcessParameter::setFollowTime2(const QList<double> & value)
{
    if (SettingAccess::assign(m_followTime2Mutex, m_followTime2, value))
        emit followTime2Changed();
}
double KProcessParameter::followTime2GetAt(int idx) { return SettingAccess::getAt(m_followTime2Mutex, m_followTime2, idx); }
// Storing a time here leaves isEnabledFollowTime2 as it is, so the time may stay without effect
// until the flag is set.
bool KProcessParameter::followTime2SetAt(int idx, double value)
{
    if (!SettingAccess::setAt(m_followTime2Mutex, m_followTime2, idx, value))
        return false;
    emit followTime2Changed();
    return true;
}

QList<double> KProcessParameter::nozzleHeight2() const { return SettingAccess::copy(m_nozzleHeight2Mutex, m_nozzleHeight2); }
// Not tied to nozzleHeight1. If the heights are meant to fall from one set to the next, the caller
// has to see to it.
void KProcessParameter::setNozzleHeight2(const QList<double> & value)
{
    if (SettingAccess::assign(m_nozzleHeight2Mutex, m_nozzleHeight2, value))
        emit nozzleHeight2Changed();
}
double KProcessParameter::nozzleHeight2GetAt(int idx) { return SettingAccess::getAt(m_nozzleHeight2Mutex, m_nozzleHeight2, idx); }
// The new height is visible to all readers from the moment setAt returns, before
// nozzleHeight2Changed has reached anybody.
bool KProcessParameter::nozzleHeight2SetAt(int idx, double value)
{
    if (!SettingAccess::setAt(m_nozzleHeight2Mutex, m_nozzleHeight2, idx, value))
        return false;
    emit nozzleHeight2Changed();
    return true;
}

QList<double> KProcessParameter::laserPower2() const { return SettingAccess::copy(m_laserPower2Mutex, m_laserPower2); }
// A file that holds laserPower2 ends up here with a full list. The entries of the other layers are
// the ones read a moment earlier through the getter.
void KProcessParameter::setLaserPower2(const QList<double> & value)
{
    if (SettingAccess::assign(m_laserPower2Mutex, m_laserPower2, value))
        emit laserPower2Changed();
}
double KProcessParameter::laserPower2GetAt(int idx) { return SettingAccess::getAt(m_laserPower2Mutex, m_laserPower2, idx); }
// Use this for a single layer in preference to the list setter when other threads may be writing,
// because it carries no older copies of the other entries.
bool KProcessParameter::laserPower2SetAt(int idx, double value)
{
    if (!SettingAccess::setAt(m_laserPower2Mutex, m_laserPower2, idx, value))
        return false;
    emit laserPower2Changed();
    return true;
}

QList<double> KProcessParameter::laserFreq2() const { return SettingAccess::copy(m_laserFreq2Mutex, m_laserFreq2); }
// Takes a const reference, so the caller's list is not changed; later edits the caller makes to it
// do not reach the stored one, as QList has value semantics.
void KProcessParameter::setLaserFreq2(const QList<double> & value)
{
    if (SettingAccess::assign(m_laserFreq2Mutex, m_laserFreq2, value))
        emit laserFreq2Changed();
}
double KProcessParameter::laserFreq2GetAt(int idx) { return SettingAccess::getAt(m_laserFreq2Mutex, m_laserFreq2, idx); }
// The frequency is a double like the power, so whole numbers from a file arrive without loss up to
// 2 to the power of 53.
bool KProcessParameter::laserFreq2SetAt(int idx, double value)
{
    if (!SettingAccess::setAt(m_laserFreq2Mutex, m_laserFreq2, idx, value))
        return false;
    emit laserFreq2Changed();
    return true;
}

QList<double> KProcessParameter::laserDuty2() const { return SettingAccess::copy(m_laserDuty2Mutex, m_laserDuty2); }
// Same start value as laserDuty, 50.0, and the same absence of a limit in this method.
void KProcessParameter::setLaserDuty2(const QList<double> & value)
{
    if (SettingAccess::assign(m_laserDuty2Mutex, m_laserDuty2, value))
        emit laserDuty2Changed();
}
double KProcessParameter::laserDuty2GetAt(int idx) { return SettingAccess::getAt(m_laserDuty2Mutex, m_laserDuty2, idx); }
// Receivers that show the second set need laserDuty2Changed; the main signal laserDutyChanged is
// not sent from here.
bool KProcessParameter::laserDuty2SetAt(int idx, double value)
{
    if (!SettingAccess::setAt(m_laserDuty2Mutex, m_laserDuty2, idx, value))
        return false;
    emit laserDuty2Changed();
    return true;
}

QList<double> KProcessParameter::focusHeight2() const { return SettingAccess::copy(m_focusHeight2Mutex, m_focusHeight2); }
// A focus height may be negative, zero or positive as far as this method is concerned.
void KProcessParameter::setFocusHeight2(const QList<double> & value)
{
    if (SettingAccess::assign(m_focusHeight2Mutex, m_focusHeight2, value))
        emit focusHeight2Changed();
}
double KProcessParameter::focusHeight2GetAt(int idx) { return SettingAccess::getAt(m_focusHeight2Mutex, m_focusHeight2, idx); }
// The entry is addressed by layer alone. Which set it belongs to is fixed by the method's name and
// cannot be passed as an argument.
bool KProcessParameter::focusHeight2SetAt(int idx, double value)
{
    if (!SettingAccess::setAt(m_focusHeight2Mutex, m_focusHeight2, idx, value))
        return false;
    emit focusHeight2Changed();
    return true;
}

QList<double> KProcessParameter::stopTime2() const { return SettingAccess::copy(m_stopTime2Mutex, m_stopTime2); }
// Leaves stopTime1 and stopTime3 alone. Code that needs a total has to add the three lists up
// itself.
void KProcessParameter::setStopTime2(const QList<double> & value)
{
    if (SettingAccess::assign(m_stopTime2Mutex, m_stopTime2, value))
        emit stopTime2Changed();
}
double KProcessParameter::stopTime2GetAt(int idx) { return SettingAccess::getAt(m_stopTime2Mutex, m_stopTime2, idx); }
// The result is true only on the path that also sends the signal, so a caller may take true to
// mean that receivers were told.
bool KProcessParameter::stopTime2SetAt(int idx, double value)
{
    if (!SettingAccess::setAt(m_stopTime2Mutex, m_stopTime2, idx, value))
        return false;
    emit stopTime2Changed();
    return true;
}

QList<double> KProcessParameter::followSpeed2() const { return SettingAccess::copy(m_followSpeed2Mutex, m_followSpeed2); }
// Starts at 30.0 like the other follow speeds. Raising it here does not change the time in
// followTime2.
void KProcessParameter::setFollowSpeed2(const QList<double> & value)
{
    if (SettingAccess::assign(m_followSpeed2Mutex, m_followSpeed2, value))
        emit followSpeed2Changed();
}
double KProcessParameter::followSpeed2GetAt(int idx) { return SettingAccess::getAt(m_followSpeed2Mutex, m_followSpeed2, idx); }
// The list and the mutex in this call must belong together. Pairing followSpeed2 with another
// list's mutex would compile but leave the list unguarded against its other accessors.
bool KProcessParameter::followSpeed2SetAt(int idx, double value)
{
    if (!SettingAccess::setAt(m_followSpeed2Mutex, m_followSpeed2, idx, value))
        return false;
    emit followSpeed2Changed();
    return true;
}

QList<double> KProcessParameter::airPressure2() const { return SettingAccess::copy(m_airPressure2Mutex, m_airPressure2); }
// The mutex guards the second set's pressures only, so reading airPressure2 is not held up by a
// write to airPressure.
void KProcessParameter::setAirPressure2(const QList<double> & value)
{
    if (SettingAccess::assign(m_airPressure2Mutex, m_airPressure2, value))
        emit airPressure2Changed();
}
double KProcessParameter::airPressure2GetAt(int idx) { return SettingAccess::getAt(m_airPressure2Mutex, m_airPressure2, idx); }
// Not rounded or converted: the double given here is the one passed to setAt.
bool KProcessParameter::airPressure2SetAt(int idx, double value)
{
    if (!SettingAccess::setAt(m_airPressure2Mutex, m_airPressure2, idx, value))
        return false;
    emit airPressure2Changed();
    return true;
}

QList<bool> KProcessParameter::isPunchAir2() const { return SettingAccess::copy(m_isPunchAir2Mutex, m_isPunchAir2); }
// The list holds one flag for each layer, not one for each set. The flags of the three sets are
// three lists.
void KProcessParameter::setIsPunchAir2(const QList<bool> & value)
{
    if (SettingAccess::assign(m_isPunchAir2Mutex, m_isPunchAir2, value))
        emit isPunchAir2Changed();
}
bool KProcessParameter::isPunchAir2GetAt(int idx) { return SettingAccess::getAt(m_isPunchAir2Mutex, m_isPunchAir2, idx); }
// A layer may have the air on in the second set and off in the first; the methods do not compare
// them.
bool KProcessParameter::isPunchAir2SetAt(int idx, bool value)
{
    if (!SettingAccess::setAt(m_isPunchAir2Mutex, m_isPunchAir2, idx, value))
        return false;
    emit isPunchAir2Changed();
    return true;
}

QList<double> KProcessParameter::punchAirTime2() const { return SettingAccess::copy(m_punchAirTime2Mutex, m_punchAirTime2); }
// Keeps a time even when isPunchAir2 is false, as layerToJson also writes both without looking at
// the flag.
void KProcessParameter::setPunchAirTime2(const QList<double> & value)
{
    if (SettingAccess::assign(m_punchAirTime2Mutex, m_punchAirTime2, value))
        emit punchAirTime2Changed();
}
double KProcessParameter::punchAirTime2GetAt(int idx) { return SettingAccess::getAt(m_punchAirTime2Mutex, m_punchAirTime2, idx); }
// Ends the second set. Its signals are separate from those of the first, so a view that switches
// between sets has to connect to both.
bool KProcessParameter::punchAirTime2SetAt(int idx, double value)
{
    if (!SettingAccess::setAt(m_punchAirTime2Mutex, m_punchAirTime2, idx, value))
        return false;
    emit punchAirTime2Changed();
    return true;
}

QList<bool> KProcessParameter::isEnabledFollowTime3() const { return SettingAccess::copy(m_isEnabledFollowTime3Mutex, m_isEnabledFollowTime3); }
// Begins the third set. As with the others, the flag guards nothing in this class: followTime3 can
// be read and written at any time.
void KProcessParameter::setIsEnabledFollowTime3(const QList<bool> & value)
{
    if (SettingAccess::assign(m_isEnabledFollowTime3Mutex, m_isEnabledFollowTime3, value))
        emit isEnabledFollowTime3Changed();
}
bool KProcessParameter::isEnabledFollowTime3GetAt(int idx) { return SettingAccess::getAt(m_isEnabledFollowTime3Mutex, m_isEnabledFollowTime3, idx); }
// An index refused here leaves this method early, and the flags of the other layers are not
// signalled either.
bool KProcessParameter::isEnabledFollowTime3SetAt(int idx, bool value)
{
    if (!SettingAccess::setAt(m_isEnabledFollowTime3Mutex, m_isEnabledFollowTime3, idx, value))
        return false;
    emit isEnabledFollowTime3Changed();
    return true;
}

QList<double> KProcessParameter::followTime3() const { return SettingAccess::copy(m_followTime3Mutex, m_followTime3); }
// If the caller passes a list shorter than the number of layers, layerToJson leaves followTime3
// out for the layers beyond its end.
void KProcessParameter::setFollowTime3(const QList<double> & value)
{
    if (SettingAccess::assign(m_followTime3Mutex, m_followTime3, value))
        emit followTime3Changed();
}
double KProcessParameter::followTime3GetAt(int idx) { return SettingAccess::getAt(m_followTime3Mutex, m_followTime3, idx); }
// The value passed here is also what a later layerToJson writes for the layer, since both work on
// the same list.
bool KProcessParameter::followTime3SetAt(int idx, double value)
{
    if (!SettingAccess::setAt(m_followTime3Mutex, m_followTime3, idx, value))
        return false;
    emit followTime3Changed();
    return true;
}

QList<double> KProcessParameter::nozzleHeight3() const { return SettingAccess::copy(m_nozzleHeight3Mutex, m_nozzleHeight3); }
// Starts at 10.0 like the heights of the first two sets. No step between the sets is built into
// the start values.
void KProcessParameter::setNozzleHeight3(const QList<double> & value)
{
    if (SettingAccess::assign(m_nozzleHeight3Mutex, m_nozzleHeight3, value))
        emit nozzleHeight3Changed();
}
double KProcessParameter::nozzleHeight3GetAt(int idx) { return SettingAccess::getAt(m_nozzleHeight3Mutex, m_nozzleHeight3, idx); }
// Called by fromJson with the array position as index, so the order of the numbers in the array
// decides which layer gets which height.
bool KProcessParameter::nozzleHeight3SetAt(int idx, double value)
{
    if (!SettingAccess::setAt(m_nozzleHeight3Mutex, m_nozzleHeight3, idx, value))
        return false;
    emit nozzleHeight3Changed();
    return true;
}

QList<double> KProcessParameter::laserPower3() const { return SettingAccess::copy(m_laserPower3Mutex, m_laserPower3); }
// Replacing the list takes one call and sends at most one signal, which suits a caller that
// changes several layers at once.
void KProcessParameter::setLaserPower3(const QList<double> & value)
{
    if (SettingAccess::assign(m_laserPower3Mutex, m_laserPower3, value))
        emit laserPower3Changed();
}
double KProcessParameter::laserPower3GetAt(int idx) { return SettingAccess::getAt(m_laserPower3Mutex, m_laserPower3, idx); }
// The third set's power does not become the cutting power afterwards; laserPower holds that and is
// not written here.
bool KProcessParameter::laserPower3SetAt(int idx, double value)
{
    if (!SettingAccess::setAt(m_laserPower3Mutex, m_laserPower3, idx, value))
        return false;
    emit laserPower3Changed();
    return true;
}

QList<double> KProcessParameter::laserFreq3() const { return SettingAccess::copy(m_laserFreq3Mutex, m_laserFreq3); }
// Readers that already hold a copy from laserFreq3() keep their old numbers. They have to ask
// again after the signal.
void KProcessParameter::setLaserFreq3(const QList<double> & value)
{
    if (SettingAccess::assign(m_laserFreq3Mutex, m_laserFreq3, value))
        emit laserFreq3Changed();
}
double KProcessParameter::laserFreq3GetAt(int idx) { return SettingAccess::getAt(m_laserFreq3Mutex, m_laserFreq3, idx); }
// The parameter order, layer first and value second, is the same in all the single-entry setters.
bool KProcessParameter::laserFreq3SetAt(int idx, double value)
{
    if (!SettingAccess::setAt(m_laserFreq3Mutex, m_laserFreq3, idx, value))
        return false;
    emit laserFreq3Changed();
    return true;
}

QList<double> KProcessParameter::laserDuty3() const { return SettingAccess::copy(m_laserDuty3Mutex, m_laserDuty3); }
// Start value 50.0, as in the other duty lists; after that the third set goes its own way.
void KProcessParameter::setLaserDuty3(const QList<double> & value)
{
    if (SettingAccess::assign(m_laserDuty3Mutex, m_laserDuty3, value))
        emit laserDuty3Changed();
}
double KProcessParameter::laserDuty3GetAt(int idx) { return SettingAccess::getAt(m_laserDuty3Mutex, m_laserDuty3, idx); }
// Checks of the value belong before this call. What is tested on the way is whether setAt accepts
// the write.
bool KProcessParameter::laserDuty3SetAt(int idx, double value)
{
    if (!SettingAccess::setAt(m_laserDuty3Mutex, m_laserDuty3, idx, value))
        return false;
    emit laserDuty3Changed();
    return true;
}

QList<double> KProcessParameter::focusHeight3() const { return SettingAccess::copy(m_focusHeight3Mutex, m_focusHeight3); }
// A change here reaches a file only through export or through the caller of toJson; the setter
// itself saves nothing.
void KProcessParameter::setFocusHeight3(const QList<double> & value)
{
    if (SettingAccess::assign(m_focusHeight3Mutex, m_focusHeight3, value))
        emit focusHeight3Changed();
}
double KProcessParameter::focusHeight3GetAt(int idx) { return SettingAccess::getAt(m_focusHeight3Mutex, m_focusHeight3, idx); }
// Suited to an edit field for one layer, as it needs neither the list nor its length.
bool KProcessParameter::focusHeight3SetAt(int idx, double value)
{
    if (!SettingAccess::setAt(m_focusHeight3Mutex, m_focusHeight3, idx, value))
        return false;
    emit focusHeight3Changed();
    return true;
}

QList<double> KProcessParameter::stopTime3() const { return SettingAccess::copy(m_stopTime3Mutex, m_stopTime3); }
// The time stands for itself: setting it to 0.0 is how it is cleared, since there is no flag
// beside it as there is for followTime3.
void KProcessParameter::setStopTime3(const QList<double> & value)
{
    if (SettingAccess::assign(m_stopTime3Mutex, m_stopTime3, value))
        emit stopTime3Changed();
}
double KProcessParameter::stopTime3GetAt(int idx) { return SettingAccess::getAt(m_stopTime3Mutex, m_stopTime3, idx); }
// The signal is sent in the calling thread. Slots connected directly run before this method
// returns, so a slow slot delays the caller.
bool KProcessParameter::stopTime3SetAt(int idx, double value)
{
    if (!SettingAccess::setAt(m_stopTime3Mutex, m_stopTime3, idx, value))
        return false;
    emit stopTime3Changed();
    return true;
}

QList<double> KProcessParameter::followSpeed3() const { return SettingAccess::copy(m_followSpeed3Mutex, m_followSpeed3); }
// Calling this from a slot of followSpeed3Changed with a different list each time would never
// settle, because each accepted change sends the signal again.
void KProcessParameter::setFollowSpeed3(const QList<double> & value)
{
    if (SettingAccess::assign(m_followSpeed3Mutex, m_followSpeed3, value))
        emit followSpeed3Changed();
}
double KProcessParameter::followSpeed3GetAt(int idx) { return SettingAccess::getAt(m_followSpeed3Mutex, m_followSpeed3, idx); }
// The last of the three follow speeds; there is no main follow speed that would serve as a default
// for it.
bool KProcessParameter::followSpeed3SetAt(int idx, double value)
{
    if (!SettingAccess::setAt(m_followSpeed3Mutex, m_followSpeed3, idx, value))
        return false;
    emit followSpeed3Changed();
    return true;
}

QList<double> KProcessParameter::airPressure3() const { return SettingAccess::copy(m_airPressure3Mutex, m_airPressure3); }
// Four pressures exist for each layer, the main one and one for each set. This call replaces the
// third set's values and leaves the other three lists alone.
void KProcessParameter::setAirPressure3(const QList<double> & value)
{
    if (SettingAccess::assign(m_airPressure3Mutex, m_airPressure3, value))
        emit airPressure3Changed();
}
double KProcessParameter::airPressure3GetAt(int idx) { return SettingAccess::getAt(m_airPressure3Mutex, m_airPressure3, idx); }
// Leaves isPunchAir3 alone, so a pressure can be prepared while the air is off.
bool KProcessParameter::airPressure3SetAt(int idx, double value)
{
    if (!SettingAccess::setAt(m_airPressure3Mutex, m_airPressure3, idx, value))
        return false;
    emit airPressure3Changed();
    return true;
}

QList<bool> KProcessParameter::isPunchAir3() const { return SettingAccess::copy(m_isPunchAir3Mutex, m_isPunchAir3); }
// A flag list from a QML script may have any length. The loaders compare the layer with that
// length before they write.
void KProcessParameter::setIsPunchAir3(const QList<bool> & value)
{
    if (SettingAccess::assign(m_isPunchAir3Mutex, m_isPunchAir3, value))
        emit isPunchAir3Changed();
}
bool KProcessParameter::isPunchAir3GetAt(int idx) { return SettingAccess::getAt(m_isPunchAir3Mutex, m_isPunchAir3, idx); }
// Only true and false can be stored, so a third state such as "not set" has to be shown by other
// means.
bool KProcessParameter::isPunchAir3SetAt(int idx, bool value)
{
    if (!SettingAccess::setAt(m_isPunchAir3Mutex, m_isPunchAir3, idx, value))
        return false;
    emit isPunchAir3Changed();
    return true;
}

QList<double> KProcessParameter::punchAirTime3() const { return SettingAccess::copy(m_punchAirTime3Mutex, m_punchAirTime3); }
// The start value is 0.0, so with isPunchAir3 switched on and no time given the stored time is
// still zero.
void KProcessParameter::setPunchAirTime3(const QList<double> & value)
{
    if (SettingAccess::assign(m_punchAirTime3Mutex, m_punchAirTime3, value))
        emit punchAirTime3Changed();
}
double KProcessParameter::punchAirTime3GetAt(int idx) { return SettingAccess::getAt(m_punchAirTime3Mutex, m_punchAirTime3, idx); }
// Ends the third set. A fourth set would need the same twelve lists again, with start values,
// accessors and blocks in the JSON methods.
bool KProcessParameter::punchAirTime3SetAt(int idx, double value)
{
    if (!SettingAccess::setAt(m_punchAirTime3Mutex, m_punchAirTime3, idx, value))
        return false;
    emit punchAirTime3Changed();
    return true;
}

QList<double> KProcessParameter::lineSpeed1() const { return SettingAccess::copy(m_lineSpeed1Mutex, m_lineSpeed1); }
// The 1 does not make this part of the first numbered set's block: it pairs with lineSpeed and
// starts at the same 200.0, but is stored apart from it.
void KProcessParameter::setLineSpeed1(const QList<double> & value)
{
    if (SettingAccess::assign(m_lineSpeed1Mutex, m_lineSpeed1, value))
        emit lineSpeed1Changed();
}
double KProcessParameter::lineSpeed1GetAt(int idx) { return SettingAccess::getAt(m_lineSpeed1Mutex, m_lineSpeed1, idx); }
// Leaves lineSpeed as it is. A caller that wants both speeds equal has to call both setters.
bool KProcessParameter::lineSpeed1SetAt(int idx, double value)
{
    if (!SettingAccess::setAt(m_lineSpeed1Mutex, m_lineSpeed1, idx, value))
        return false;
    emit lineSpeed1Changed();
    return true;
}

QList<double> KProcessParameter::lineAccelerate1() const { return SettingAccess::copy(m_lineAccelerate1Mutex, m_lineAccelerate1); }
// Separate from lineAccelerate, with which it shares the start value of 3000.0.
void KProcessParameter::setLineAccelerate1(const QList<double> & value)
{
    if (SettingAccess::assign(m_lineAccelerate1Mutex, m_lineAccelerate1, value))
        emit lineAccelerate1Changed();
}
double KProcessParameter::lineAccelerate1GetAt(int idx) { return SettingAccess::getAt(m_lineAccelerate1Mutex, m_lineAccelerate1, idx); }
// Used by fromJson to fill the list from the saved array, position by position.
bool KProcessParameter::lineAccelerate1SetAt(int idx, double value)
{
    if (!SettingAccess::setAt(m_lineAccelerate1Mutex, m_lineAccelerate1, idx, value))
        return false;
    emit lineAccelerate1Changed();
    return true;
}

QList<double> KProcessParameter::arcAccelerate1() const { return SettingAccess::copy(m_arcAccelerate1Mutex, m_arcAccelerate1); }
// Kept apart from lineAccelerate1, so lines and arcs can be given different values here as well.
void KProcessParameter::setArcAccelerate1(const QList<double> & value)
{
    if (SettingAccess::assign(m_arcAccelerate1Mutex, m_arcAccelerate1, value))
        emit arcAccelerate1Changed();
}
double KProcessParameter::arcAccelerate1GetAt(int idx) { return SettingAccess::getAt(m_arcAccelerate1Mutex, m_arcAccelerate1, idx); }
// The arc value does not follow when lineAccelerate1 is changed, so a caller that wants equal
// accelerations sets both.
bool KProcessParameter::arcAccelerate1SetAt(int idx, double value)
{
    if (!SettingAccess::setAt(m_arcAccelerate1Mutex, m_arcAccelerate1, idx, value))
        return false;
    emit arcAccelerate1Changed();
    return true;
}

QList<bool> KProcessParameter::usePSO1() const { return SettingAccess::copy(m_usePSO1Mutex, m_usePSO1); }
// The third PSO flag of a layer, beside usePSO and leadUsePSO. Each has its own pitch list:
// dotPitch1 belongs to this one.
void KProcessParameter::setUsePSO1(const QList<bool> & value)
{
    if (SettingAccess::assign(m_usePSO1Mutex, m_usePSO1, value))
        emit usePSO1Changed();
}
bool KProcessParameter::usePSO1GetAt(int idx) { return SettingAccess::getAt(m_usePSO1Mutex, m_usePSO1, idx); }
// Does not check that dotPitch1 holds a sensible number for the layer; it starts at 5.0 and keeps
// what was stored last.
bool KProcessParameter::usePSO1SetAt(int idx, bool value)
{
    if (!SettingAccess::setAt(m_usePSO1Mutex, m_usePSO1, idx, value))
        return false;
    emit usePSO1Changed();
    return true;
}

QList<double> KProcessParameter::dotPitch1() const { return SettingAccess::copy(m_dotPitch1Mutex, m_dotPitch1); }
// The pitch is stored whether or not usePSO1 is set, in the same way as for the main and lead
// pitches.
void KProcessParameter::setDotPitch1(const QList<double> & value)
{
    if (SettingAccess::assign(m_dotPitch1Mutex, m_dotPitch1, value))
        emit dotPitch1Changed();
}
double KProcessParameter::dotPitch1GetAt(int idx) { return SettingAccess::getAt(m_dotPitch1Mutex, m_dotPitch1, idx); }
// Zero is passed on like other numbers, so code that turns the pitch into a count by division has
// to test for it.
bool KProcessParameter::dotPitch1SetAt(int idx, double value)
{
    if (!SettingAccess::setAt(m_dotPitch1Mutex, m_dotPitch1, idx, value))
        return false;
    emit dotPitch1Changed();
    return true;
}

QList<double> KProcessParameter::maxTinyLen() const { return SettingAccess::copy(m_maxTinyLenMutex, m_maxTinyLen); }
// A limit for each layer, starting at 200.0. Raising it has no effect on shapes already processed
// unless a receiver of the signal works through them again.
void KProcessParameter::setMaxTinyLen(const QList<double> & value)
{
    if (SettingAccess::assign(m_maxTinyLenMutex, m_maxTinyLen, value))
        emit maxTinyLenChanged();
}
double KProcessParameter::maxTinyLenGetAt(int idx) { return SettingAccess::getAt(m_maxTinyLenMutex, m_maxTinyLen, idx); }
// Works on the length alone. maxTinyAng is the second half of the pair and has to be set by its
// own call.
bool KProcessParameter::maxTinyLenSetAt(int idx, double value)
{
    if (!SettingAccess::setAt(m_maxTinyLenMutex, m_maxTinyLen, idx, value))
        return false;
    emit maxTinyLenChanged();
    return true;
}

QList<double> KProcessParameter::maxTinyAng() const { return SettingAccess::copy(m_maxTinyAngMutex, m_maxTinyAng); }
// Starts at 0.3. The number is stored without converting between degrees and radians, so writer
// and reader have to agree on the unit.
void KProcessParameter::setMaxTinyAng(const QList<double> & value)
{
    if (SettingAccess::assign(m_maxTinyAngMutex, m_maxTinyAng, value))
        emit maxTinyAngChanged();
}
double KProcessParameter::maxTinyAngGetAt(int idx) { return SettingAccess::getAt(m_maxTinyAngMutex, m_maxTinyAng, idx); }
// Because a double cannot hold 0.3 exactly, code that compares the entry with a number typed
// elsewhere should allow a tolerance.
bool KProcessParameter::maxTinyAngSetAt(int idx, double value)
{
    if (!SettingAccess::setAt(m_maxTinyAngMutex, m_maxTinyAng, idx, value))
        return false;
    emit maxTinyAngChanged();
    return true;
}

QList<bool> KProcessParameter::isEnableFreqCurse() const { return SettingAccess::copy(m_isEnableFreqCurseMutex, m_isEnableFreqCurse); }
// Enables the frequency curve for the layers marked true. Power has its own flag, so a layer can
// use one curve without the other.
void KProcessParameter::setIsEnableFreqCurse(const QList<bool> & value)
{
    if (SettingAccess::assign(m_isEnableFreqCurseMutex, m_isEnableFreqCurse, value))
        emit isEnableFreqCurseChanged();
}
bool KProcessParameter::isEnableFreqCurseGetAt(int idx) { return SettingAccess::getAt(m_isEnableFreqCurseMutex, m_isEnableFreqCurse, idx); }
// Leaves laserFreq alone, so the fixed frequency is still stored when the curve is switched off
// again.
bool KProcessParameter::isEnableFreqCurseSetAt(int idx, bool value)
{
    if (!SettingAccess::setAt(m_isEnableFreqCurseMutex, m_isEnableFreqCurse, idx, value))
        return false;
    emit isEnableFreqCurseChanged();
    return true;
}

QList<bool> KProcessParameter::isEnablePowerCurse() const { return SettingAccess::copy(m_isEnablePowerCurseMutex, m_isEnablePowerCurse); }
// The counterpart for power. laserPower keeps its number while the curve is on.
void KProcessParameter::setIsEnablePowerCurse(const QList<bool> & value)
{
    if (SettingAccess::assign(m_isEnablePowerCurseMutex, m_isEnablePowerCurse, value))
        emit isEnablePowerCurseChanged();
}
bool KProcessParameter::isEnablePowerCurseGetAt(int idx) { return SettingAccess::getAt(m_isEnablePowerCurseMutex, m_isEnablePowerCurse, idx); }
// Flag and curve are stored apart, so setting true here does not make sure that the curve has
// enough points to give a value.
bool KProcessParameter::isEnablePowerCurseSetAt(int idx, bool value)
{
    if (!SettingAccess::setAt(m_isEnablePowerCurseMutex, m_isEnablePowerCurse, idx, value))
        return false;
    emit isEnablePowerCurseChanged();
    return true;
}

QList<bool> KProcessParameter::isConstHeightCut() const { return SettingAccess::copy(m_isConstHeightCutMutex, m_isConstHeightCut); }
// A plain option for each layer. It does not change nozzleHeight or liftHeight, which stay stored
// for when the option is off.
void KProcessParameter::setIsConstHeightCut(const QList<bool> & value)
{
    if (SettingAccess::assign(m_isConstHeightCutMutex, m_isConstHeightCut, value))
        emit isConstHeightCutChanged();
}
bool KProcessParameter::isConstHeightCutGetAt(int idx) { return SettingAccess::getAt(m_isConstHeightCutMutex, m_isConstHeightCut, idx); }
// The last of the flags. Like the others it starts false, and a loaded array overrides it layer by
// layer.
bool KProcessParameter::isConstHeightCutSetAt(int idx, bool value)
{
    if (!SettingAccess::setAt(m_isConstHeightCutMutex, m_isConstHeightCut, idx, value))
        return false;
    emit isConstHeightCutChanged();
    return true;
}

QList<QString> KProcessParameter::placeMaterialType() const { return SettingAccess::copy(m_placeMaterialTypeMutex, m_placeMaterialType); }
// Text entries are compared as strings, so a difference in case or a trailing blank counts as a
// change.
void KProcessParameter::setPlaceMaterialType(const QList<QString> & value)
{
    if (SettingAccess::assign(m_placeMaterialTypeMutex, m_placeMaterialType, value))
        emit placeMaterialTypeChanged();
}
QString KProcessParameter::placeMaterialTypeGetAt(int idx) { return SettingAccess::getAt(m_placeMaterialTypeMutex, m_placeMaterialType, idx); }
// The string comes by value, which is cheap because QString shares its data until one side writes
// to it.
bool KProcessParameter::placeMaterialTypeSetAt(int idx, QString value)
{
    if (!SettingAccess::setAt(m_placeMaterialTypeMutex, m_placeMaterialType, idx, value))
        return false;
    emit placeMaterialTypeChanged();
    return true;
}

QList<QString> KProcessParameter::placeThickness() const { return SettingAccess::copy(m_placeThicknessMutex, m_placeThickness); }
// Thickness is text and not a number. Code that calculates with it has to parse it and be ready
// for an empty string, which is the start value.
void KProcessParameter::setPlaceThickness(const QList<QString> & value)
{
    if (SettingAccess::assign(m_placeThicknessMutex, m_placeThickness, value))
        emit placeThicknessChanged();
}
QString KProcessParameter::placeThicknessGetAt(int idx) { return SettingAccess::getAt(m_placeThicknessMutex, m_placeThickness, idx); }
// A number has to be turned into text before it is passed in; the way it is written, such as 2 or
// 2.0, is kept.
bool KProcessParameter::placeThicknessSetAt(int idx, QString value)
{
    if (!SettingAccess::setAt(m_placeThicknessMutex, m_placeThickness, idx, value))
        return false;
    emit placeThicknessChanged();
    return true;
}

QList<QString> KProcessParameter::placeNozzle() const { return SettingAccess::copy(m_placeNozzleMutex, m_placeNozzle); }
// Describes the nozzle in words and is not linked to nozzleHeight or its numbered variants.
void KProcessParameter::setPlaceNozzle(const QList<QString> & value)
{
    if (SettingAccess::assign(m_placeNozzleMutex, m_placeNozzle, value))
        emit placeNozzleChanged();
}
QString KProcessParameter::placeNozzleGetAt(int idx) { return SettingAccess::getAt(m_placeNozzleMutex, m_placeNozzle, idx); }
// The text may be any string, including an empty one, which puts the entry back to its start
// value.
bool KProcessParameter::placeNozzleSetAt(int idx, QString value)
{
    if (!SettingAccess::setAt(m_placeNozzleMutex, m_placeNozzle, idx, value))
        return false;
    emit placeNozzleChanged();
    return true;
}

QList<QString> KProcessParameter::userText() const { return SettingAccess::copy(m_userTextMutex, m_userText); }
// Holds one free text for each layer. It is saved and loaded like the parameters, but no code in
// this class acts on its content.
void KProcessParameter::setUserText(const QList<QString> & value)
{
    if (SettingAccess::assign(m_userTextMutex, m_userText, value))
        emit userTextChanged();
}
QString KProcessParameter::userTextGetAt(int idx) { return SettingAccess::getAt(m_userTextMutex, m_userText, idx); }
// Storing an empty string is the way to clear the text. The entry itself stays in the list, so the
// positions of the other layers do not shift.
bool KProcessParameter::userTextSetAt(int idx, QString value)
{
    if (!SettingAccess::setAt(m_userTextMutex, m_userText, idx, value))
        return false;
    emit userTextChanged();
    return true;
}
// </generated>
