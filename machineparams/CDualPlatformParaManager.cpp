/*
 * Keeps the settings of a two-platform machine, such as positions, process counts and mode flags,
 * in one process-wide object and refills them from JSON. fromJson sends the keys it finds through
 * the public setters, which store and signal real changes only, and then emits groupLoaded. The
 * per-value signals therefore report single steps, while groupLoaded marks the point where the
 * whole group has been applied. Setters called outside a load do not emit groupLoaded.
 */
#include "machineparams/CDualPlatformParaManager.h"

#include "machineparams/ParamAccess.h"

// Hands the parent to QObject and sets no field itself, so initial values are those of the
// declarations.
CDualPlatformParaManager::CDualPlatformParaManager(QObject *parent)
    : QObject(parent)
{
}

// The object lives until the program exits and is not the caller's to delete.
CDualPlatformParaManager *CDualPlatformParaManager::instance()
{
    // Created by the first call, with concurrent first calls serialised by the language. The
    // thread making that call becomes the thread this QObject belongs to.
    static CDualPlatformParaManager manager;
    return &manager;
}

// Merges the object into the current settings: missing keys keep their present values, so
// {"numberX": 3} leaves numberY alone. Going through the setters, not the fields, is what makes
// the change signals fire. groupLoaded follows unconditionally, even for an empty object or one
// with identical values, so listeners may refresh on it without counting on a change.
void CDualPlatformParaManager::fromJson(const QJsonObject &object)
{
    // <generated fromJson>
    if (object.contains(QStringLiteral("numberX")))
        setNumberX(SettingAccess::jsonInt(object.value(QStringLiteral("numberX"))));
    if (object.contains(QStringLiteral("numberY")))
        setNumberY(SettingAccess::jsonInt(object.value(QStringLiteral("numberY"))));
    if (object.contains(QStringLiteral("offsetX")))
        setOffsetX(SettingAccess::jsonDouble(object.value(QStringLiteral("offsetX"))));
    if (object.contains(QStringLiteral("offsetY")))
        setOffsetY(SettingAccess::jsonDouble(object.value(QStringLiteral("offsetY"))));
    // Positions are loaded one coordinate at a time, X before Y. Moving from (10, 20) to (30, 40)
    // passes through (30, 20), so a slot that needs a consistent point during a load should wait
    // for groupLoaded.
    if (object.contains(QStringLiteral("locPosAbsX1")))
        setLocPosAbsX1(SettingAccess::jsonDouble(object.value(QStringLiteral("locPosAbsX1"))));
    if (object.contains(QStringLiteral("locPosAbsY1")))
        setLocPosAbsY1(SettingAccess::jsonDouble(object.value(QStringLiteral("locPosAbsY1"))));
    if (object.contains(QStringLiteral("locPosAbsX2")))
        setLocPosAbsX2(SettingAccess::jsonDouble(object.value(QStringLiteral("locPosAbsX2"))));
    if (object.contains(QStringLiteral("locPosAbsY2")))
        setLocPosAbsY2(SettingAccess::jsonDouble(object.value(QStringLiteral("locPosAbsY2"))));
    if (object.contains(QStringLiteral("unLoadPosAbsX1")))
        setUnLoadPosAbsX1(SettingAccess::jsonDouble(object.value(QStringLiteral("unLoadPosAbsX1"))));
    if (object.contains(QStringLiteral("unLoadPosAbsY1")))
        setUnLoadPosAbsY1(SettingAccess::jsonDouble(object.value(QStringLiteral("unLoadPosAbsY1"))));
    if (object.contains(QStringLiteral("unLoadPosAbsX2")))
        setUnLoadPosAbsX2(SettingAccess::jsonDouble(object.value(QStringLiteral("unLoadPosAbsX2"))));
    if (object.contains(QStringLiteral("unLoadPosAbsY2")))
        setUnLoadPosAbsY2(SettingAccess::jsonDouble(object.value(QStringLiteral("unLoadPosAbsY2"))));
    // The load position follows the unload position, so a direct slot on an unLoadPosAbs signal
    // still reads the old load coordinates.
    if (object.contains(QStringLiteral("loadPosAbsX1")))
        setLoadPosAbsX1(SettingAccess::jsonDouble(object.value(QStringLiteral("loadPosAbsX1"))));
    if (object.contains(QStringLiteral("loadPosAbsY1")))
        setLoadPosAbsY1(SettingAccess::jsonDouble(object.value(QStringLiteral("loadPosAbsY1"))));
    if (object.contains(QStringLiteral("loadPosAbsX2")))
        setLoadPosAbsX2(SettingAccess::jsonDouble(object.value(QStringLiteral("loadPosAbsX2"))));
    if (object.contains(QStringLiteral("loadPosAbsY2")))
        setLoadPosAbsY2(SettingAccess::jsonDouble(object.value(QStringLiteral("loadPosAbsY2"))));
    // The process counts are loaded like any other setting, so a JSON object that contains them
    // overwrites the counts reached so far; leave the key out to keep them.
    if (object.contains(QStringLiteral("plat1ProcessCount")))
        setPlat1ProcessCount(SettingAccess::jsonInt(object.value(QStringLiteral("plat1ProcessCount"))));
    if (object.contains(QStringLiteral("plat2ProcessCount")))
        setPlat2ProcessCount(SettingAccess::jsonInt(object.value(QStringLiteral("plat2ProcessCount"))));
    // The flags come last, so a direct slot on one of their signals already finds the positions
    // and counts of this load in place.
    if (object.contains(QStringLiteral("testMode")))
        setTestMode(SettingAccess::jsonBool(object.value(QStringLiteral("testMode"))));
    if (object.contains(QStringLiteral("usePLC")))
        setUsePLC(SettingAccess::jsonBool(object.value(QStringLiteral("usePLC"))));
    if (object.contains(QStringLiteral("useDoubleFiles")))
        setUseDoubleFiles(SettingAccess::jsonBool(object.value(QStringLiteral("useDoubleFiles"))));
    if (object.contains(QStringLiteral("useArrayLocator")))
        setUseArrayLocator(SettingAccess::jsonBool(object.value(QStringLiteral("useArrayLocator"))));
    if (object.contains(QStringLiteral("doubleOpticalGrating")))
        setDoubleOpticalGrating(SettingAccess::jsonBool(object.value(QStringLiteral("doubleOpticalGrating"))));
    if (object.contains(QStringLiteral("platUnloadOpticalGratingUseless")))
        setPlatUnloadOpticalGratingUseless(SettingAccess::jsonBool(object.value(QStringLiteral("platUnloadOpticalGratingUseless"))));
    // </generated>
    emit groupLoaded();
}

// <generated accessors>
int CDualPlatformParaManager::numberX() const { return m_numberX; }
// Changes numberX alone; a grid of 2 by 3 becomes 4 by 3 until setNumberY is called too.
void CDualPlatformParaManager::setNumberX(int value)
{
    // An unchanged value returns without a signal, which also ends the loop when a bound control
    // writes back what it was just told.
    if (m_numberX == value)
        return;
    // Must come before the emit, because directly connected slots run inside it and read the value
    // through numberX().
    m_numberX = value;
    emit numberXChanged();
}

int CDualPlatformParaManager::numberY() const { return m_numberY; }
void CDualPlatformParaManager::setNumberY(int value)
{
    if (m_numberY == value)
        return;
    m_numberY = value;
    emit numberYChanged();
}

double CDualPlatformParaManager::offsetX() const { return m_offsetX; }
void CDualPlatformParaManager::setOffsetX(double value)
{
    // The comparison is exact, so even a difference in the last binary digit is stored and
    // signalled, and NaN never counts as unchanged.
    if (m_offsetX == value)
        return;
    m_offsetX = value;
    emit offsetXChanged();
}

double CDualPlatformParaManager::offsetY() const { return m_offsetY; }
void CDualPlatformParaManager::setOffsetY(double value)
{
    if (m_offsetY == value)
        return;
    m_offsetY = value;
    emit offsetYChanged();
}

double CDualPlatformParaManager::locPosAbsX1() const { return m_locPosAbsX1; }
// The 1 and 2 positions are stored separately: moving this one does not shift locPosAbsX2, nor the
// load and unload positions.
void CDualPlatformParaManager::setLocPosAbsX1(double value)
{
    if (m_locPosAbsX1 == value)
        return;
    m_locPosAbsX1 = value;
    emit locPosAbsX1Changed();
}

double CDualPlatformParaManager::locPosAbsY1() const { return m_locPosAbsY1; }
void CDualPlatformParaManager::setLocPosAbsY1(double value)
{
    if (m_locPosAbsY1 == value)
        return;
    m_locPosAbsY1 = value;
    emit locPosAbsY1Changed();
}

double CDualPlatformParaManager::locPosAbsX2() const { return m_locPosAbsX2; }
void CDualPlatformParaManager::setLocPosAbsX2(double value)
{
    if (m_locPosAbsX2 == value)
        return;
    m_locPosAbsX2 = value;
    emit locPosAbsX2Changed();
}

double CDualPlatformParaManager::locPosAbsY2() const { return m_locPosAbsY2; }
void CDualPlatformParaManager::setLocPosAbsY2(double value)
{
    if (m_locPosAbsY2 == value)
        return;
    m_locPosAbsY2 = value;
    emit locPosAbsY2Changed();
}

double CDualPlatformParaManager::unLoadPosAbsX1() const { return m_unLoadPosAbsX1; }
// Stores a coordinate and signals; no motion is started from this setter.
void CDualPlatformParaManager::setUnLoadPosAbsX1(double value)
{
    if (m_unLoadPosAbsX1 == value)
        return;
    m_unLoadPosAbsX1 = value;
    emit unLoadPosAbsX1Changed();
}

double CDualPlatformParaManager::unLoadPosAbsY1() const { return m_unLoadPosAbsY1; }
void CDualPlatformParaManager::setUnLoadPosAbsY1(double value)
{
    if (m_unLoadPosAbsY1 == value)
        return;
    m_unLoadPosAbsY1 = value;
    emit unLoadPosAbsY1Changed();
}

double CDualPlatformParaManager::unLoadPosAbsX2() const { return m_unLoadPosAbsX2; }
void CDualPlatformParaManager::setUnLoadPosAbsX2(double value)
{
    if (m_unLoadPosAbsX2 == value)
        return;
    m_unLoadPosAbsX2 = value;
    emit unLoadPosAbsX2Changed();
}

double CDualPlatformParaManager::unLoadPosAbsY2() const { return m_unLoadPosAbsY2; }
void CDualPlatformParaManager::setUnLoadPosAbsY2(double value)
{
    if (m_unLoadPosAbsY2 == value)
        return;
    m_unLoadPosAbsY2 = value;
    emit unLoadPosAbsY2Changed();
}

double CDualPlatformParaManager::loadPosAbsX1() const { return m_loadPosAbsX1; }
// Applying offsetX or offsetY is not done here: the value is kept exactly as passed.
void CDualPlatformParaManager::setLoadPosAbsX1(double value)
{
    if (m_loadPosAbsX1 == value)
        return;
    m_loadPosAbsX1 = value;
    emit loadPosAbsX1Changed();
}

double CDualPlatformParaManager::loadPosAbsY1() const { return m_loadPosAbsY1; }
void CDualPlatformParaManager::setLoadPosAbsY1(double value)
{
    if (m_loadPosAbsY1 == value)
        return;
    m_loadPosAbsY1 = value;
    emit loadPosAbsY1Changed();
}

double CDualPlatformParaManager::loadPosAbsX2() const { return m_loadPosAbsX2; }
void CDualPlatformParaManager::setLoadPosAbsX2(double value)
{
    if (m_loadPosAbsX2 == value)
        return;
    m_loadPosAbsX2 = value;
    emit loadPosAbsX2Changed();
}

double CDualPlatformParaManager::loadPosAbsY2() const { return m_loadPosAbsY2; }
void CDualPlatformParaManager::setLoadPosAbsY2(double value)
{
    if (m_loadPosAbsY2 == value)
        return;
    m_loadPosAbsY2 = value;
    emit loadPosAbsY2Changed();
}

int CDualPlatformParaManager::plat1ProcessCount() const { return m_plat1ProcessCount; }
// A listener sees changes, not calls. Resetting a count that is already 0 emits nothing, and 5 set
// twice signals once.
void CDualPlatformParaManager::setPlat1ProcessCount(int value)
{
    if (m_plat1ProcessCount == value)
        return;
    m_plat1ProcessCount = value;
    emit plat1ProcessCountChanged();
}

int CDualPlatformParaManager::plat2ProcessCount() const { return m_plat2ProcessCount; }
// Counts for platform 2 are kept apart from those of platform 1, and no total is maintained, so a
// display of the sum has to follow both signals.
void CDualPlatformParaManager::setPlat2ProcessCount(int value)
{
    if (m_plat2ProcessCount == value)
        return;
    m_plat2ProcessCount = value;
    emit plat2ProcessCountChanged();
}

bool CDualPlatformParaManager::testMode() const { return m_testMode; }
// Leaves the other flags untouched; usePLC, for instance, keeps its value when test mode is
// switched on or off.
void CDualPlatformParaManager::setTestMode(bool value)
{
    if (m_testMode == value)
        return;
    m_testMode = value;
    emit testModeChanged();
}

bool CDualPlatformParaManager::usePLC() const { return m_usePLC; }
void CDualPlatformParaManager::setUsePLC(bool value)
{
    if (m_usePLC == value)
        return;
    m_usePLC = value;
    emit usePLCChanged();
}

bool CDualPlatformParaManager::useDoubleFiles() const { return m_useDoubleFiles; }
// Just the flag changes here. Work that depends on it belongs in a slot on useDoubleFilesChanged,
// which also runs when a load flips the value.
void CDualPlatformParaManager::setUseDoubleFiles(bool value)
{
    if (m_useDoubleFiles == value)
        return;
    m_useDoubleFiles = value;
    emit useDoubleFilesChanged();
}

bool CDualPlatformParaManager::useArrayLocator() const { return m_useArrayLocator; }
// Does not look at numberX or numberY, so the flag can be true with any grid size.
void CDualPlatformParaManager::setUseArrayLocator(bool value)
{
    if (m_useArrayLocator == value)
        return;
    m_useArrayLocator = value;
    emit useArrayLocatorChanged();
}

bool CDualPlatformParaManager::doubleOpticalGrating() const { return m_doubleOpticalGrating; }
void CDualPlatformParaManager::setDoubleOpticalGrating(bool value)
{
    if (m_doubleOpticalGrating == value)
        return;
    m_doubleOpticalGrating = value;
    emit doubleOpticalGratingChanged();
}

bool CDualPlatformParaManager::platUnloadOpticalGratingUseless() const { return m_platUnloadOpticalGratingUseless; }
// Watch the sense of this flag: true goes with "useless", the opposite direction to
// doubleOpticalGrating. The two are stored independently, so all four combinations are possible.
void CDualPlatformParaManager::setPlatUnloadOpticalGratingUseless(bool value)
{
    if (m_platUnloadOpticalGratingUseless == value)
        return;
    m_platUnloadOpticalGratingUseless = value;
    emit platUnloadOpticalGratingUselessChanged();
}
// </generated>
