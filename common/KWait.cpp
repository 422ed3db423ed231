/*
 * Multiplies each requested wait by one process-wide factor, then blocks the thread or runs a
 * local event loop for the result. A scaled time of 0 returns at once.
 */
#include "common/KWait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

double scaleFromEnvironment()
{
    const char *text = std::getenv("VARNOK_TIME_SCALE");
    if (!text || !*text)
        return 1.0;
    char *end = nullptr;
    const double v = std::strtod(text, &end);
    // The whole text must be a finite number of 0 or more: "0.5x" leaves end at the x and gives 1.
    if (end == text || *end || !std::isfinite(v) || v < 0)
        return 1.0;
    return v;
}

std::atomic<double> &scaleValue()
{
    static std::atomic<double> value(scaleFromEnvironment());
    return value;
}

} // namespace

double KWait::timeScale()
{
    return scaleValue().load();
}

void KWait::setTimeScale(double factor)
{
    if (std::isfinite(factor) && factor >= 0)
        scaleValue().store(factor);
}

int KWait::scaled(int ms)
{
    if (ms <= 0)
        return 0;
    const double v = std::round(double(ms) * timeScale());
    // The limit is applied before the cast, since converting an out-of-range double to int is
    // undefined. At scale 0.5, 5 ms gives 2.5 and rounds to 3.
    constexpr int most = std::numeric_limits<int>::max();
    return v >= double(most) ? most : int(v);
}

void KWait::sleep(int ms)
{
    const int t = scaled(ms);
    if (t > 0)
        QThread::msleep(unsigned(t));
}

void KWait::eventLoop(int ms)
{
    const int t = scaled(ms);
    if (t <= 0)
        return;
    if (!QCoreApplication::instance()) {
        QThread::msleep(unsigned(t));
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(t, &loop, &QEventLoop::quit);
    loop.exec();
}
