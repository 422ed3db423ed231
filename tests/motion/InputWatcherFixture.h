#pragma once

// The input watcher on the simulated card: the IO map, the manager with its
// poll, a watcher whose signals are logged, and (for its handlers) the lamp
// outputs and the switches of the emergency stop, door and light curtain.

#include "HomingFixture.h"

#include "machineparams/CGlobalParameter.h"
#include "motion/CInputCheckCallback.h"

#include <QEvent>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <memory>

// Every signal of a watcher as "name(w)" (driveReset with its port), in order.
class SignalLog
{
public:
    explicit SignalLog(CInputCheckCallback *w)
    {
        auto add = [this](const QString &text) {
            QMutexLocker lock(&m_mutex);
            m_entries << text;
        };
        auto one = [&](void (CInputCheckCallback::*signal)(int), const char *name) {
            QObject::connect(w, signal, w, [add, name](int v) { add(QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(v)); },
                             Qt::DirectConnection);
        };
        one(&CInputCheckCallback::startProcess, "start");
        one(&CInputCheckCallback::stop, "stop");
        one(&CInputCheckCallback::safeDoor, "door");
        one(&CInputCheckCallback::emergencyStop, "estop");
        one(&CInputCheckCallback::laserAlarm, "laser");
        one(&CInputCheckCallback::waterAlarm, "water");
        one(&CInputCheckCallback::safeOpticalgratin, "curtain");
        one(&CInputCheckCallback::airPressAlarm, "air");
        one(&CInputCheckCallback::plcAlarm, "plc");
        one(&CInputCheckCallback::manualMaterialPull, "pull");
        QObject::connect(w, &CInputCheckCallback::driveReset, w,
                         [add](int v, int port) { add(QStringLiteral("reset(%1,%2)").arg(v).arg(port)); },
                         Qt::DirectConnection);
        QObject::connect(w, &CInputCheckCallback::motorStatusAlarm, w,
                         [add](int v, const QStringList &texts) {
                             add(QStringLiteral("motor(%1,%2)").arg(v).arg(texts.join(QLatin1Char('|'))));
                         },
                         Qt::DirectConnection);
    }
    QStringList entries() const
    {
        QMutexLocker lock(&m_mutex);
        return m_entries;
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_entries.clear();
    }

private:
    mutable QMutex m_mutex;
    QStringList m_entries;
};

// The queued calls handed to an object on its thread: each run of a handler
// of the watcher is one, counted as it starts.
class QueuedCalls : public QObject
{
public:
    int count() const { return m_count; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MetaCall)
            ++m_count;
        return false;
    }

private:
    int m_count = 0;
};

inline QList<int> unassigned(int n)
{
    return QVector<int>(n, -1).toList();
}

class InputWatcher : public HomingFixture
{
protected:
    void SetUp() override
    {
        HomingFixture::SetUp();
        inputs = unassigned(31);
        levels = QVector<int>(31, 1).toList();
        outputs = unassigned(21);
    }
    void TearDown() override
    {
        if (watcher) {
            EXPECT_TRUE(watcher->stopWatching());
        }
        HomingFixture::TearDown();
    }
    // The IO map, the manager, and the watcher: its loop alone (signals only)
    // or with its handlers connected (init).
    void start(bool handlers = false)
    {
        hw->setGpioInput(inputs);
        hw->setGpioInputlevel(levels);
        hw->setGpioOutput(outputs);
        startManager(hw->axisCtrlMode());
        if (beforeWatcher)
            beforeWatcher();
        // The motors' states are known before the watcher looks at them.
        ASSERT_TRUE(waitFor([this] { return manager->motorState().value(0) != 0; }));
        watcher = std::make_unique<CInputCheckCallback>();
        log = std::make_unique<SignalLog>(watcher.get());
        watcher->installEventFilter(&handled);
        if (handlers)
            CInputCheckCallback::init(watcher.get());
        else
            watcher->start();
        // Its first cycle (the motor check asks I102) comes after the snapshot.
        ASSERT_TRUE(waitFor([this] { return requests().contains("I102"); }));
    }
    void setInput(int port, bool high)
    {
        quint16 word = sim->gpIn(1);
        word = high ? quint16(word | (1u << port)) : quint16(word & ~(1u << port));
        sim->setGpIn(1, word);
    }
    // Long enough for several cycles of the watcher.
    static void cycles() { QThread::msleep(120); }
    bool waitEntries(int n) { return waitFor([&] { return log->entries().size() >= n; }); }
    bool waitRequest(const QByteArray &r) { return waitFor([&] { return requests().contains(r); }); }

    QList<int> inputs, levels, outputs;
    std::function<void()> beforeWatcher; // card set up, watcher not yet started
    QueuedCalls handled; // outlives the watcher it filters
    std::unique_ptr<CInputCheckCallback> watcher;
    std::unique_ptr<SignalLog> log;
    VarnokTest::ScriptedDialogs boxes;
};

// The handlers' set-up: lamps on outputs 12 to 15, every switch on.
class InputHandling : public InputWatcher
{
protected:
    void SetUp() override
    {
        InputWatcher::SetUp();
        outputs[0] = 12; // red
        outputs[1] = 13; // yellow
        outputs[2] = 14; // green
        outputs[3] = 15; // buzzer
        global->setHaveEmergencyStop(true);
        global->setSafetyDoorCheck(true);
        global->setOpticalGrating(true);
    }
    QStringList boxTexts() const
    {
        QStringList texts;
        for (const auto &m : boxes.messages())
            texts << m.text;
        return texts;
    }
    // Presses (or releases) the input and lets its handler run here.
    void drive(int port, bool high)
    {
        const int before = log->entries().size();
        setInput(port, high);
        ASSERT_TRUE(waitEntries(before + 1));
        // Each signal runs one handler here: all have returned once as many
        // have started and the events that started them are done.
        ASSERT_TRUE(waitFor([&] { return handled.count() >= log->entries().size(); }));
    }

    CGlobalParameter *global = CGlobalParameter::instance();
};
