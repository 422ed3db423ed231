/*
 * Builds the drivers for the configured laser type, owns them as laser1 and laser2, and gives
 * access to them through withLasers and the LaserLink functions. initLasers releases the old
 * drivers, has createLaser pick a table row and bring the link up, swaps the new ones in under the
 * write lock and then applies the saved parameters. The lock keeps a release from deleting a
 * driver that a withLasers call is using. A switch-off that cannot get the lock stays noted in
 * m_haltOwed for whoever has the drivers next.
 */
#include "lasers/CLaserHolder.h"

#include "lasers/HILaserBase.h"
#include "machineparams/LaserLink.h"

#include "lasers/LASERUV_INNGU_PLUSE355.h"
#include "lasers/LASERUV_OPTOWAVE_AOPICO.h"
#include "lasers/LASERUV_OPTOWAVE_UV12.h"
#include "lasers/LASERUV_SP_PULSEO355.h"
#include "lasers/LASER_AIO_DSH355.h"
#include "lasers/LASER_BELLIN.h"
#include "lasers/LASER_BELLIN_TELNET.h"
#include "lasers/LASER_EDGEWAVE_BX.h"
#include "lasers/LASER_EDGEWAVE_SN0910.h"
#include "lasers/LASER_FIBER.h"
#include "lasers/LASER_GRACE_BLAZER.h"
#include "lasers/LASER_GUOSHEN_PICOSECOND.h"
#include "lasers/LASER_HAIMUXING_NAMELESS.h"
#include "lasers/LASER_HUAEAYSPRUCE_35512.h"
#include "lasers/LASER_HUAEAYSPRUCE_OLIVE_35510.h"
#include "lasers/LASER_HUAEAYSPRUCE_POPLAR355.h"
#include "lasers/LASER_HUAEAYSPRUCE_Q532.h"
#include "lasers/LASER_INNGU_GRACE355.h"
#include "lasers/LASER_INNGU_PICOSECOND.h"
#include "lasers/LASER_JPT_FIBER.h"
#include "lasers/LASER_JPT_SEAL355.h"
#include "lasers/LASER_KAIPULIN_PICOSECOND.h"
#include "lasers/LASER_LUOGEN_LNS532.h"
#include "lasers/LASER_PHONY.h"
#include "lasers/LASER_YPP_GN_20.h"
#include "lasers/TLaserUVPara.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/LaserSettingParameter.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIScanner.h"

#include <QLoggingCategory>
#include <QReadWriteLock>
#include <QSettings>
#include <memory>

namespace {

// QSettings cannot be copied; returning it like this relies on C++17 building the object directly
// in the caller's place.
QSettings programSettings()
{
    return QSettings(QStringLiteral("Brontix"), QStringLiteral("Varnok"));
}

const char *const telnetHostKey = "laser/telnetHost";
const char *const telnetPortKey = "laser/telnetPort";
const int defaultTelnetPort = 4000;

// Being local to the function, the observer is built on first use and does not depend on the order
// of static initialisation. It starts empty, which makes tell do nothing.
CLaserHolder::StepObserver &stepObserver()
{
    static CLaserHolder::StepObserver observer;
    return observer;
}

// Gives the constructors of unrelated drivers one function type, so that they fit into the model
// table.
template <class Driver>
HILaserUV *make()
{
    return new Driver;
}

template <class Record>
std::unique_ptr<TLaserUVPara> record()
{
    return std::unique_ptr<TLaserUVPara>(new Record);
}

// A record with the UV keyword lasers' frequency range.
template <class Record>
std::unique_ptr<TLaserUVPara> rangedRecord()
{
    auto r = new Record;
    r->minFrequency = 30000;
    r->maxFrequency = 150000;
    return std::unique_ptr<TLaserUVPara>(r);
}

// A fiber record on the motion-control manager's card object.
template <class Record>
std::unique_ptr<TLaserUVPara> cardRecord()
{
    auto r = new Record;
    // The card is fetched when a driver is being built, not when the table is, so the manager is
    // not touched during static initialisation.
    r->card = CMotionControlManager::instance()->card();
    return std::unique_ptr<TLaserUVPara>(r);
}

std::unique_ptr<TLaserUVPara> telnetRecord()
{
    auto r = new BellinTelAmberNxPara;
    // Read anew for each record, so a changed host takes effect with the next initLasers.
    r->host = CLaserHolder::telnetHostSetting();
    return std::unique_ptr<TLaserUVPara>(r);
}

// One row per laser type. It holds functions instead of objects, so no driver or record exists
// until createLaser picks the row.
struct Model
{
    HILaserUV *(*driver)();
    std::unique_ptr<TLaserUVPara> (*record)();
    const char *settings;
};

// Laser types 2..25 in order; 0, 1 and every other type have no control link.
const Model models[] = {
    {make<LASERUV_OPTOWAVE_UV12>, rangedRecord<TOPTOWAVEUV12Para>, "9600,N,8,1"},
    {make<LASERUV_SP_PULSEO355>, record<PULSEO355Para>, "115200,N,8,1"},
    // The same range as the UV12: with none the driver refuses every frequency.
    {make<LASERUV_INNGU_PLUSE355>, rangedRecord<INNGUPLUSE355Para>, "9600,E,8,1"},
    {make<LASER_FIBER>, cardRecord<TFIBERMODELPara>, ""},
    {make<LASER_HUAEAYSPRUCE_Q532>, record<HUAEAYSPRUCEPara>, "9600,N,8,1"},
    {make<LASER_HUAEAYSPRUCE_POPLAR355>, record<HUAEAYSPRUCE_POPLAR355Para>, "19200,N,8,1"},
    {make<LASER_HUAEAYSPRUCE_35512>, record<HUAEAYSPRUCE_35512Para>, "9600,N,8,1"},
    {make<LASER_INNGU_GRACE355>, record<INNGUGRACE355Para>, "9600,N,8,1"},
    {make<LASER_AIO_DSH355>, record<AIOSDH355Para>, "115200,N,8,1"},
    {make<LASER_JPT_FIBER>, cardRecord<TJPTFIBERMODELPara>, "57600,N,8,1"},
    {make<LASER_EDGEWAVE_SN0910>, record<EDGEWAVE_SN0910Para>, "57600,N,8,1"},
    {make<LASER_EDGEWAVE_BX>, record<LASER_EDGEWAVE_BXPara>, "57600,N,8,1"},
    {make<LASER_YPP_GN_20>, record<LASER_YPP_GN_20Para>, "115200,N,8,1"},
    {make<LASERUV_OPTOWAVE_AOPICO>, rangedRecord<TOPTOWAVEAOPICOPara>, "9600,N,8,1"},
    {make<LASER_JPT_SEAL355>, record<JPTSEAL355Para>, "19200,N,8,1"},
    {make<LASER_HAIMUXING_NAMELESS>, record<LASER_HAIMUXING_NAMELESSPara>, "9600,N,8,1"},
    {make<LASER_INNGU_PICOSECOND>, record<INNGU_PICOSECONDPara>, "19200,N,8,1"},
    {make<LASER_GUOSHEN_PICOSECOND>, record<GUOSHEN_PICOSECONDPara>, "9600,E,8,1"},
    {make<LASER_GRACE_BLAZER>, record<TGraceBlazerPara>, "19200,N,8,1"},
    {make<LASER_HUAEAYSPRUCE_OLIVE_35510>, record<HUAEAYSPRUCE_35510Para>, "19200,N,8,1"},
    {make<LASER_BELLIN>, record<BellinPara>, "38400,N,8,1"},
    {make<LASER_LUOGEN_LNS532>, record<LUOGENLNS532Para>, "9600,N,8,1"},
    {make<LASER_BELLIN_TELNET>, telnetRecord, ""},
    {make<LASER_KAIPULIN_PICOSECOND>, record<KAIPULIN_PICOSECONDPara>, "9600,N,8,1"},
};
// The row is the type minus this number, so the order of the table is the numbering: a row
// inserted in the middle would shift the types after it. The constants below depend on it too:
// type 3 is models[1], type 5 is models[3] and type 24 is models[22].
const int firstLinkedType = 2;
const int typeFiber = 5;
const int typeSp = 3;
const int typeTelnet = 24;

// Reports a step just before it is carried out. The record belongs to createLaser and is deleted
// when that returns, so an observer must not keep the pointer.
void tell(HILaser *laser, const char *name, const TLaserUVPara *record, int port, const QString &settings,
          bool trigger)
{
    if (stepObserver())
        stepObserver()({laser, name, record, port, settings, trigger});
}

Q_LOGGING_CATEGORY(lcHolder, "varnok.lasers.holder")

// Read-held by every call into a driver through the holder, write-held while
// the drivers are swapped: a release waits for the calls in flight. Recursive,
// so a call may make further calls on its thread.
QReadWriteLock &driversInUse()
{
    static QReadWriteLock lock(QReadWriteLock::Recursive);
    return lock;
}

// Takes the pointer by reference, so the holder's own member becomes null and later calls find no
// driver instead of a deleted one.
void releaseOne(HILaser *&laser)
{
    if (!laser)
        return;
    laser->closePort();
    delete laser;
    laser = nullptr;
}

} // namespace

CLaserHolder::CLaserHolder() = default;

// The program releases the lasers at shutdown; at exit the services the
// drivers close through may be gone already.
CLaserHolder::~CLaserHolder() = default;

CLaserHolder *CLaserHolder::instance()
{
    static CLaserHolder holder;
    return &holder;
}

// The caller owns the returned driver. No other thread can reach it through the holder until
// initLasers stores it, so the steps here run without the lock.
HILaser *CLaserHolder::createLaser(int index)
{
    LaserSettingParameter *settings = LaserSettingParameter::instance();
    const int type = settings->laserType();
    int port = index == 0 ? settings->laserPort() : settings->laserPort2();

    const int row = type - firstLinkedType;
    // Type 25 gives row 23, the last one; type 26 gives 24 and type 1 gives -1, both outside.
    // Those types get a LASER_PHONY, which receives the scanner but is neither configured nor
    // opened.
    const bool linked = row >= 0 && row < int(sizeof(models) / sizeof(models[0]));
    HILaserUV *laser = linked ? models[row].driver() : new LASER_PHONY;
    laser->scanner = *HIScanner::instance();
    if (!linked)
        return laser;

    const Model &model = models[row];
    const std::unique_ptr<TLaserUVPara> record = model.record();
    // This link is reached over the network, so the serial port number from the settings is
    // replaced by a TCP port.
    if (type == typeTelnet)
        port = telnetPortSetting();
    const QString text = QString::fromLatin1(model.settings);
    // Type 3 alone follows the interface mode, where 0 means triggered; the other linked types are
    // switched to trigger mode in any case.
    const bool trigger = type == typeSp ? settings->interfaceMode() == 0 : true;

    tell(laser, "configure", record.get(), port, text, trigger);
    // The order matters: the port can only be opened once its number and settings are stored, and
    // connect and setTriggerMode come after the link is open.
    laser->configure(*record, port, text);
    tell(laser, "openPort", record.get(), port, text, trigger);
    laser->openPort();
    tell(laser, "connect", record.get(), port, text, trigger);
    laser->connect();
    tell(laser, "setTriggerMode", record.get(), port, text, trigger);
    laser->setTriggerMode(trigger);
    return laser;
}

bool CLaserHolder::initLasers()
{
    // A second init without a release would leave the old drivers' ports open.
    if (!releaseLasers())
        return false;
    // Built before the write lock is taken. Until the swap below, calls through withLasers run
    // with null pointers instead of waiting for the ports to open.
    HILaser *first = createLaser(0);
    HILaser *second = nullptr;
    if (CHardwareConfig::instance()->useDoubleLaser()) {
        second = createLaser(1);
        tell(second, "setLaserIndex", nullptr, 0, QString(), true);
        second->setLaserIndex(true);
    }
    {
        // The block ends the write lock before the parameters are applied. Qt's recursive lock
        // does not let a thread that holds it for writing also take it for reading, so a
        // withLasers call made from there would time out.
        QWriteLocker swap(&driversInUse());
        laser1 = first;
        laser2 = second;
        // An emergency stop while the old drivers went or these were built.
        serveHalt();
    }
    LaserSettingParameter *settings = LaserSettingParameter::instance();
    if (settings->laserType() == typeFiber)
        settings->fiberApplyPara();
    else
        settings->applyPara();
    return true;
}

bool CLaserHolder::releaseLasers()
{
    // Called from inside a withLasers callback this cannot succeed, because the thread's own read
    // lock keeps the writer out until the wait is over. On failure both drivers stay as they were,
    // and initLasers gives up as well.
    if (!driversInUse().tryLockForWrite(ReleaseWaitMs)) {
        qCWarning(lcHolder, "laser drivers still in use after %d ms: not released", ReleaseWaitMs);
        return false;
    }
    releaseOne(laser1);
    // Whatever useDoubleLaser says now: a second driver left behind would keep its port.
    releaseOne(laser2);
    driversInUse().unlock();
    return true;
}

bool CLaserHolder::withLasers(const std::function<void(HILaser *first, HILaser *second)> &call)
{
    // False means that the callback did not run. When it does run, either pointer may be null, and
    // neither may be kept after it returns, since the next release deletes the drivers.
    if (!driversInUse().tryLockForRead(ReleaseWaitMs))
        return false;
    // A switch-off still owed goes out first, so it cannot undo what the callback is about to
    // switch on.
    serveHalt();
    call(laser1, laser2);
    // A switch-off that came while a release waited for this call.
    serveHalt();
    driversInUse().unlock();
    return true;
}

void CLaserHolder::haltLasers()
{
    // Raised before the lock is tried: if the attempt fails, the request is already there for the
    // thread that has the drivers.
    m_haltOwed = true;
    // No wait: a release (or this thread's own swap) holds the drivers, and
    // whoever has them next serves the switch-off.
    if (!driversInUse().tryLockForRead())
        return;
    serveHalt();
    driversInUse().unlock();
}

// The caller must hold the driver lock, for reading or for writing, since both pointers are used
// here.
void CLaserHolder::serveHalt()
{
    // The drivers are tested first, so without any the request stays up for the next ones built.
    // The exchange clears it in one step, so of several readers arriving together just one sends
    // the switch-off.
    if ((!laser1 && !laser2) || !m_haltOwed.exchange(false))
        return;
    for (HILaser *laser : {laser1, laser2}) {
        if (laser)
            laser->setDiode(false);
    }
}

QString CLaserHolder::telnetHostSetting()
{
    const QString host = programSettings().value(QLatin1String(telnetHostKey)).toString().trimmed();
    // An unset or blank host falls back to this machine.
    return host.isEmpty() ? QStringLiteral("127.0.0.1") : host;
}

int CLaserHolder::telnetPortSetting()
{
    bool ok = false;
    const int port = programSettings().value(QLatin1String(telnetPortKey)).toInt(&ok);
    // Text that is no number, or a number outside 1 to 65535, gives the default: a stored 70000 is
    // read as 4000.
    return ok && port > 0 && port <= 65535 ? port : defaultTelnetPort;
}

void CLaserHolder::setTelnetSettings(const QString &host, int port)
{
    QSettings settings = programSettings();
    // The values are stored unchecked; the two getters trim them or fall back when reading. They
    // take effect when the next driver is built.
    settings.setValue(QLatin1String(telnetHostKey), host);
    settings.setValue(QLatin1String(telnetPortKey), port);
}

void CLaserHolder::setStepObserver(StepObserver observer)
{
    // An empty function turns the reporting off.
    stepObserver() = std::move(observer);
}

namespace {

// Calls laser 1 when there is one.
void onLaserOne(const std::function<void(HILaser *)> &call)
{
    // The result is not passed on: with no laser, or with the lock not free in time, the command
    // is dropped and the caller is not told.
    CLaserHolder::instance()->withLasers([&](HILaser *laser, HILaser *) {
        if (laser)
            call(laser);
    });
}

// The same for the switching operations, which every driver's base has.
void onLaserModel(const std::function<void(HILaserBase *)> &call)
{
    onLaserOne([&](HILaser *laser) {
        // A driver without this base gives null here and the operation is skipped.
        if (auto *model = dynamic_cast<HILaserBase *>(laser))
            call(model);
    });
}

void setSwitch(HILaserBase *model, LaserLink::Switch which, bool on)
{
    // Having no default lets the compiler warn when a new Switch value is not handled.
    switch (which) {
    case LaserLink::Shutter:
        model->setShutter(on);
        break;
    case LaserLink::QSwitch:
        model->setQSwitch(on);
        break;
    case LaserLink::PC:
        model->setPC(on);
        break;
    case LaserLink::AOM:
        model->setAOM(on);
        break;
    case LaserLink::ExternalTrigger:
        model->setTriggerMode(on);
        break;
    }
}

} // namespace

void CLaserHolder::connectSeams()
{
    // The static initialiser runs once, so repeated calls do not plug the functions in again.
    static const bool connected = [] {
        LaserLink::Functions link;
        link.present = [] { return instance()->laser1 != nullptr; };
        // The values are captured by copy. These commands go to laser 1 alone, even when a second
        // laser is in use.
        link.setPower = [](double percent) { onLaserOne([=](HILaser *l) { l->setPower(percent); }); };
        link.setFrequency = [](int hertz) { onLaserOne([=](HILaser *l) { l->setFrequency(hertz); }); };
        link.setBurstNumber = [](int count) { onLaserOne([=](HILaser *l) { l->setBurstNumber(count); }); };
        link.setControlMode = [](bool power, bool pulse, bool frequency, bool onOff) {
            onLaserModel([=](HILaserBase *m) { m->setControlMode(power, pulse, frequency, onOff); });
        };
        link.setSwitch = [](LaserLink::Switch which, bool on) {
            onLaserModel([=](HILaserBase *m) { setSwitch(m, which, on); });
        };
        // Unlike haltLasers, this does not reach the second laser, and it waits for a swap in
        // progress instead of leaving a request behind.
        link.setDiode = [](bool on) { onLaserOne([=](HILaser *l) { l->setDiode(on); }); };
        link.setCurrent = [](double amperes) { onLaserOne([=](HILaser *l) { l->setCurrent(amperes); }); };
        // The build releases the old drivers first.
        link.restart = [] { instance()->initLasers(); };
        LaserLink::plug(std::move(link));
        return true;
    }();
    Q_UNUSED(connected);
}
