#include "vision/CGalvoCalib.h"

#include "machineparams/GalvoSettingParameter.h"
#include "machineparams/ParamAccess.h"
#include "machineparams/Preferences.h"
#include "motion/CGalvoCorTable.h"

#include <algorithm>

CGalvoCalib::CGalvoCalib(QObject *parent)
    : QThread(parent)
{
    const GalvoSettingParameter *galvo = GalvoSettingParameter::instance();
    m_fieldSize = std::max(galvo->maxBlockWidth(), galvo->maxBlockHeight());
}

CGalvoCalib *CGalvoCalib::instance()
{
    static CGalvoCalib calib;
    return &calib;
}

void CGalvoCalib::connectSeams()
{
    GalvoSettingParameter::setCalibratedFieldSizeSource([] { return instance()->fieldSize(); });
    GalvoSettingParameter::setCalibrationSteps([] { return instance()->saveSetup(); },
                                               [] { return instance()->initStdCorFile(); });
    Preferences::plugSection(QStringLiteral("galvoCalib"), Preferences::sectionReadBy<CGalvoCalib>());
}

void CGalvoCalib::fromJson(const QJsonObject &object)
{
    // <generated fromJson>
    if (object.contains(QStringLiteral("relZero")))
        setRelZero(SettingAccess::jsonBool(object.value(QStringLiteral("relZero"))));
    if (object.contains(QStringLiteral("autoCali")))
        setAutoCali(SettingAccess::jsonBool(object.value(QStringLiteral("autoCali"))));
    if (object.contains(QStringLiteral("skipScan")))
        setSkipScan(SettingAccess::jsonBool(object.value(QStringLiteral("skipScan"))));
    if (object.contains(QStringLiteral("testShape")))
        setTestShape(SettingAccess::jsonInt(object.value(QStringLiteral("testShape"))));
    if (object.contains(QStringLiteral("freq")))
        setFreq(SettingAccess::jsonDouble(object.value(QStringLiteral("freq"))));
    if (object.contains(QStringLiteral("power")))
        setPower(SettingAccess::jsonDouble(object.value(QStringLiteral("power"))));
    if (object.contains(QStringLiteral("testShapeSize")))
        setTestShapeSize(SettingAccess::jsonDouble(object.value(QStringLiteral("testShapeSize"))));
    if (object.contains(QStringLiteral("fieldSize")))
        setFieldSize(SettingAccess::jsonDouble(object.value(QStringLiteral("fieldSize"))));
    if (object.contains(QStringLiteral("caliValue")))
        setCaliValue(SettingAccess::jsonDouble(object.value(QStringLiteral("caliValue"))));
    if (object.contains(QStringLiteral("markSpeed")))
        setMarkSpeed(SettingAccess::jsonDouble(object.value(QStringLiteral("markSpeed"))));
    // </generated>
}

bool CGalvoCalib::saveSetup()
{
    return Preferences::instance()->saveUserParaConfig();
}

bool CGalvoCalib::initStdCorFile()
{
    return CGalvoCorTable::initStdCorFile(fieldSize(), GalvoSettingParameter::instance()->calibFactor());
}

QJsonObject CGalvoCalib::toJson()
{
    roundValues();
    QJsonObject object;
    // <generated toJson>
    object.insert(QStringLiteral("relZero"), relZero());
    object.insert(QStringLiteral("autoCali"), autoCali());
    object.insert(QStringLiteral("skipScan"), skipScan());
    object.insert(QStringLiteral("testShape"), testShape());
    object.insert(QStringLiteral("freq"), freq());
    object.insert(QStringLiteral("power"), power());
    object.insert(QStringLiteral("testShapeSize"), testShapeSize());
    object.insert(QStringLiteral("fieldSize"), fieldSize());
    object.insert(QStringLiteral("caliValue"), caliValue());
    object.insert(QStringLiteral("markSpeed"), markSpeed());
    // </generated>
    return object;
}

void CGalvoCalib::roundValues()
{
    // <generated roundValues>
    setMarkSpeed(ParamAccess::roundedC(markSpeed(), "%.3f"));
    setFreq(ParamAccess::roundedC(freq(), "%.3f"));
    setPower(ParamAccess::roundedC(power(), "%.3f"));
    setTestShapeSize(ParamAccess::roundedC(testShapeSize(), "%.3f"));
    setFieldSize(ParamAccess::roundedC(fieldSize(), "%.3f"));
    setCaliValue(ParamAccess::roundedC(caliValue(), "%.3f"));
    // </generated>
}

// <generated accessors>
int CGalvoCalib::testShape() const { return m_testShape.load(); }
void CGalvoCalib::setTestShape(int value)
{
    if (m_testShape.exchange(value) == value)
        return;
    emit testShapeChanged();
}

bool CGalvoCalib::relZero() const { return m_relZero.load(); }
void CGalvoCalib::setRelZero(bool value)
{
    if (m_relZero.exchange(value) == value)
        return;
    emit relZeroChanged();
}

bool CGalvoCalib::autoCali() const { return m_autoCali.load(); }
void CGalvoCalib::setAutoCali(bool value)
{
    if (m_autoCali.exchange(value) == value)
        return;
    emit autoCaliChanged();
}

bool CGalvoCalib::skipScan() const { return m_skipScan.load(); }
void CGalvoCalib::setSkipScan(bool value)
{
    if (m_skipScan.exchange(value) == value)
        return;
    emit skipScanChanged();
}

double CGalvoCalib::markSpeed() const { return m_markSpeed.load(); }
void CGalvoCalib::setMarkSpeed(double value)
{
    if (m_markSpeed.exchange(value) == value)
        return;
    emit markSpeedChanged();
}

double CGalvoCalib::freq() const { return m_freq.load(); }
void CGalvoCalib::setFreq(double value)
{
    if (m_freq.exchange(value) == value)
        return;
    emit freqChanged();
}

double CGalvoCalib::power() const { return m_power.load(); }
void CGalvoCalib::setPower(double value)
{
    if (m_power.exchange(value) == value)
        return;
    emit powerChanged();
}

double CGalvoCalib::testShapeSize() const { return m_testShapeSize.load(); }
void CGalvoCalib::setTestShapeSize(double value)
{
    if (m_testShapeSize.exchange(value) == value)
        return;
    emit testShapeSizeChanged();
}

double CGalvoCalib::fieldSize() const { return m_fieldSize.load(); }
void CGalvoCalib::setFieldSize(double value)
{
    if (m_fieldSize.exchange(value) == value)
        return;
    emit fieldSizeChanged();
}

double CGalvoCalib::caliValue() const { return m_caliValue.load(); }
void CGalvoCalib::setCaliValue(double value)
{
    if (m_caliValue.exchange(value) == value)
        return;
    emit caliValueChanged();
}

bool CGalvoCalib::isExecute() const { return m_isExecute.load(); }
void CGalvoCalib::setIsExecute(bool value)
{
    if (m_isExecute.exchange(value) == value)
        return;
    emit isExecuteChanged();
}
// </generated>
