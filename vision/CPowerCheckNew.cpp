#include "vision/CPowerCheckNew.h"

#include "machineparams/ParamAccess.h"
#include "machineparams/Preferences.h"

CPowerCheckNew::CPowerCheckNew(QObject *parent)
    : QThread(parent)
{
}

CPowerCheckNew *CPowerCheckNew::instance()
{
    static CPowerCheckNew check;
    return &check;
}

void CPowerCheckNew::fromJson(const QJsonObject &object)
{
    // <generated fromJson>
    if (object.contains(QStringLiteral("platform1DetectorX")))
        setPlatform1DetectorX(SettingAccess::jsonDouble(object.value(QStringLiteral("platform1DetectorX"))));
    if (object.contains(QStringLiteral("platform1DetectorY")))
        setPlatform1DetectorY(SettingAccess::jsonDouble(object.value(QStringLiteral("platform1DetectorY"))));
    if (object.contains(QStringLiteral("platform2DetectorX")))
        setPlatform2DetectorX(SettingAccess::jsonDouble(object.value(QStringLiteral("platform2DetectorX"))));
    if (object.contains(QStringLiteral("platform2DetectorY")))
        setPlatform2DetectorY(SettingAccess::jsonDouble(object.value(QStringLiteral("platform2DetectorY"))));
    if (object.contains(QStringLiteral("platformDetectorZ")))
        setPlatformDetectorZ(SettingAccess::jsonDouble(object.value(QStringLiteral("platformDetectorZ"))));
    if (object.contains(QStringLiteral("caliFactor")))
        setCaliFactor(SettingAccess::jsonDouble(object.value(QStringLiteral("caliFactor"))));
    if (object.contains(QStringLiteral("powerAutoOffset")))
        setPowerAutoOffset(SettingAccess::jsonDouble(object.value(QStringLiteral("powerAutoOffset"))));
    if (object.contains(QStringLiteral("powerAutoOffsetStep")))
        setPowerAutoOffsetStep(SettingAccess::jsonDouble(object.value(QStringLiteral("powerAutoOffsetStep"))));
    if (object.contains(QStringLiteral("refPower")))
        setRefPower(SettingAccess::jsonDouble(object.value(QStringLiteral("refPower"))));
    if (object.contains(QStringLiteral("curPower")))
        setCurPower(SettingAccess::jsonDouble(object.value(QStringLiteral("curPower"))));
    if (object.contains(QStringLiteral("powerMaxOffset")))
        setPowerMaxOffset(SettingAccess::jsonDouble(object.value(QStringLiteral("powerMaxOffset"))));
    if (object.contains(QStringLiteral("processPowerCheck")))
        setProcessPowerCheck(SettingAccess::jsonBool(object.value(QStringLiteral("processPowerCheck"))));
    if (object.contains(QStringLiteral("usePowerAutoOffset")))
        setUsePowerAutoOffset(SettingAccess::jsonBool(object.value(QStringLiteral("usePowerAutoOffset"))));
    if (object.contains(QStringLiteral("laserStabyTime")))
        setLaserStabyTime(SettingAccess::jsonInt(object.value(QStringLiteral("laserStabyTime"))));
    if (object.contains(QStringLiteral("powerCheckFreq")))
        setPowerCheckFreq(SettingAccess::jsonInt(object.value(QStringLiteral("powerCheckFreq"))));
    // </generated>
}

QJsonObject CPowerCheckNew::toJson()
{
    roundValues();
    QJsonObject object;
    // <generated toJson>
    object.insert(QStringLiteral("platform1DetectorX"), platform1DetectorX());
    object.insert(QStringLiteral("platform1DetectorY"), platform1DetectorY());
    object.insert(QStringLiteral("platform2DetectorX"), platform2DetectorX());
    object.insert(QStringLiteral("platform2DetectorY"), platform2DetectorY());
    object.insert(QStringLiteral("platformDetectorZ"), platformDetectorZ());
    object.insert(QStringLiteral("caliFactor"), caliFactor());
    object.insert(QStringLiteral("powerAutoOffset"), powerAutoOffset());
    object.insert(QStringLiteral("powerAutoOffsetStep"), powerAutoOffsetStep());
    object.insert(QStringLiteral("refPower"), refPower());
    object.insert(QStringLiteral("curPower"), curPower());
    object.insert(QStringLiteral("powerMaxOffset"), powerMaxOffset());
    object.insert(QStringLiteral("processPowerCheck"), processPowerCheck());
    object.insert(QStringLiteral("usePowerAutoOffset"), usePowerAutoOffset());
    object.insert(QStringLiteral("laserStabyTime"), laserStabyTime());
    object.insert(QStringLiteral("powerCheckFreq"), powerCheckFreq());
    // </generated>
    return object;
}

void CPowerCheckNew::roundValues()
{
    // <generated roundValues>
    setPlatform1DetectorX(ParamAccess::roundedC(platform1DetectorX(), "%.3f"));
    setPlatform1DetectorY(ParamAccess::roundedC(platform1DetectorY(), "%.3f"));
    setPlatform2DetectorX(ParamAccess::roundedC(platform2DetectorX(), "%.3f"));
    setPlatform2DetectorY(ParamAccess::roundedC(platform2DetectorY(), "%.3f"));
    setPlatformDetectorZ(ParamAccess::roundedC(platformDetectorZ(), "%.3f"));
    setCaliFactor(ParamAccess::roundedC(caliFactor(), "%.3f"));
    setPowerAutoOffset(ParamAccess::roundedC(powerAutoOffset(), "%.3f"));
    setPowerAutoOffsetStep(ParamAccess::roundedC(powerAutoOffsetStep(), "%.3f"));
    setRefPower(ParamAccess::roundedC(refPower(), "%.3f"));
    setCurPower(ParamAccess::roundedC(curPower(), "%.3f"));
    setPowerMaxOffset(ParamAccess::roundedC(powerMaxOffset(), "%.3f"));
    // </generated>
}

// <generated accessors>
double CPowerCheckNew::platform1DetectorX() const { return m_platform1DetectorX.load(); }
void CPowerCheckNew::setPlatform1DetectorX(double value)
{
    if (m_platform1DetectorX.exchange(value) == value)
        return;
    emit platform1DetectorXChanged();
}

double CPowerCheckNew::platform1DetectorY() const { return m_platform1DetectorY.load(); }
void CPowerCheckNew::setPlatform1DetectorY(double value)
{
    if (m_platform1DetectorY.exchange(value) == value)
        return;
    emit platform1DetectorYChanged();
}

double CPowerCheckNew::platform2DetectorX() const { return m_platform2DetectorX.load(); }
void CPowerCheckNew::setPlatform2DetectorX(double value)
{
    if (m_platform2DetectorX.exchange(value) == value)
        return;
    emit platform2DetectorXChanged();
}

double CPowerCheckNew::platform2DetectorY() const { return m_platform2DetectorY.load(); }
void CPowerCheckNew::setPlatform2DetectorY(double value)
{
    if (m_platform2DetectorY.exchange(value) == value)
        return;
    emit platform2DetectorYChanged();
}

double CPowerCheckNew::platformDetectorZ() const { return m_platformDetectorZ.load(); }
void CPowerCheckNew::setPlatformDetectorZ(double value)
{
    if (m_platformDetectorZ.exchange(value) == value)
        return;
    emit platformDetectorZChanged();
}

double CPowerCheckNew::caliFactor() const { return m_caliFactor.load(); }
void CPowerCheckNew::setCaliFactor(double value)
{
    if (m_caliFactor.exchange(value) == value)
        return;
    emit caliFactorChanged();
}

double CPowerCheckNew::powerAutoOffset() const { return m_powerAutoOffset.load(); }
void CPowerCheckNew::setPowerAutoOffset(double value)
{
    if (m_powerAutoOffset.exchange(value) == value)
        return;
    emit powerAutoOffsetChanged();
}

double CPowerCheckNew::powerAutoOffsetStep() const { return m_powerAutoOffsetStep.load(); }
void CPowerCheckNew::setPowerAutoOffsetStep(double value)
{
    if (m_powerAutoOffsetStep.exchange(value) == value)
        return;
    emit powerAutoOffsetStepChanged();
}

double CPowerCheckNew::refPower() const { return m_refPower.load(); }
void CPowerCheckNew::setRefPower(double value)
{
    if (m_refPower.exchange(value) == value)
        return;
    emit refPowerChanged();
}

double CPowerCheckNew::curPower() const { return m_curPower.load(); }
void CPowerCheckNew::setCurPower(double value)
{
    if (m_curPower.exchange(value) == value)
        return;
    emit curPowerChanged();
}

double CPowerCheckNew::powerMaxOffset() const { return m_powerMaxOffset.load(); }
void CPowerCheckNew::setPowerMaxOffset(double value)
{
    if (m_powerMaxOffset.exchange(value) == value)
        return;
    emit powerMaxOffsetChanged();
}

bool CPowerCheckNew::processPowerCheck() const { return m_processPowerCheck.load(); }
void CPowerCheckNew::setProcessPowerCheck(bool value)
{
    if (m_processPowerCheck.exchange(value) == value)
        return;
    emit processPowerCheckChanged();
}

bool CPowerCheckNew::usePowerAutoOffset() const { return m_usePowerAutoOffset.load(); }
void CPowerCheckNew::setUsePowerAutoOffset(bool value)
{
    if (m_usePowerAutoOffset.exchange(value) == value)
        return;
    emit usePowerAutoOffsetChanged();
}

int CPowerCheckNew::laserStabyTime() const { return m_laserStabyTime.load(); }
void CPowerCheckNew::setLaserStabyTime(int value)
{
    if (m_laserStabyTime.exchange(value) == value)
        return;
    emit laserStabyTimeChanged();
}

int CPowerCheckNew::powerCheckFreq() const { return m_powerCheckFreq.load(); }
void CPowerCheckNew::setPowerCheckFreq(int value)
{
    if (m_powerCheckFreq.exchange(value) == value)
        return;
    emit powerCheckFreqChanged();
}
// </generated>

void CPowerCheckNew::connectSeams()
{
    static const bool connected = [] {
        Preferences::plugSection(QStringLiteral("powerCheck"), Preferences::sectionReadBy<CPowerCheckNew>());
        return true;
    }();
    Q_UNUSED(connected);
}
