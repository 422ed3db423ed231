/*
 * Searches the camera's focus height on a worker thread: a coarse pass from startZ towards endZ
 * finds the sharpest height, a fine pass around it feeds a parabola fit, and the result becomes
 * ZFCC. Each sample keeps the same order: move, wait until the axis is in place, take and
 * recognise a picture, read its sharpness. The search and the methods that control it exchange
 * range, result, progress and the stop flag through atomics, and the loops test that flag between
 * moves. The sync methods later carry ZFCC into the device parameters or the user's focus offset.
 */
#include "vision/CSharpnessAutoFocus.h"

#include "common/CLocaleFormat.h"
#include "common/KNotice.h"
#include "common/KThreadStop.h"
#include "common/KWait.h"
#include "common/TMessageBox.h"
#include "layers/CUserParaConfig.h"
#include "machineparams/CameraSettingParameter.h"
#include "machineparams/Preferences.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIMCCBase.h"
#include "process/KCutter.h"
#include "vision/CAutoFocus.h"
#include "vision/FocusHeights.h"
#include "vision/KVisionView.h"

#include <QDebug>
#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

using FocusHeights::changed;

namespace {

constexpr int inPlacePollMs = 10;
constexpr int fineSteps = 60; // 0.6 mm in steps of 0.01: 61 samples

// The determinant of a 3x3 matrix given row by row, expanded along its first row.
double det3(double a, double b, double c, double d, double e, double f, double g, double h, double i)
{
    return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}

} // namespace

CSharpnessAutoFocus::CSharpnessAutoFocus(QObject *parent) : QThread(parent) {}

CSharpnessAutoFocus *CSharpnessAutoFocus::instance()
{
    // A QThread must not be destroyed while it runs, and this static is destroyed at process exit,
    // so release() has to end a search before then.
    static CSharpnessAutoFocus focus;
    return &focus;
}

void CSharpnessAutoFocus::setStartZ(double value)
{
    if (changed(m_startZ, value))
        emit startZChanged();
}

void CSharpnessAutoFocus::setEndZ(double value)
{
    if (changed(m_endZ, value))
        emit endZChanged();
}

void CSharpnessAutoFocus::setStepZ(double value)
{
    if (changed(m_stepZ, value))
        emit stepZChanged();
}

void CSharpnessAutoFocus::setZFCC(double value)
{
    if (changed(m_ZFCC, value))
        emit ZFCCChanged();
}

void CSharpnessAutoFocus::setSharpnessVanishTol(double value)
{
    if (changed(m_sharpnessVanishTol, value))
        emit sharpnessVanishTolChanged();
}

// The search thread calls this through setProgress, so the signal can leave on another thread than
// the one this object lives in.
void CSharpnessAutoFocus::setProgressBarPercent(double value)
{
    if (changed(m_ProgressBarPercent, value))
        emit ProgressBarPercentChanged();
}

void CSharpnessAutoFocus::readStartZ()
{
    setStartZ(FocusHeights::currentZ());
}

void CSharpnessAutoFocus::readEndZ()
{
    setEndZ(FocusHeights::currentZ());
}

void CSharpnessAutoFocus::moveToZFCC()
{
    // Without a card the request is dropped; with one, no in-place wait follows here.
    if (HIMCCBase *card = CMotionControlManager::instance()->card())
        card->MoveAxis(FocusHeights::focusAxis(), ZFCC());
}

void CSharpnessAutoFocus::execSharpnessAutoFocus()
{
    qInfo().noquote() << tr("执行相机寻焦");
    m_stop = false;
    // QThread::start() does nothing while the thread is running, so a second request begins no
    // second search.
    start();
}

void CSharpnessAutoFocus::stopSharpnessAutoFocus()
{
    qInfo().noquote() << tr("退出相机寻焦");
    m_stop = true;
}

void CSharpnessAutoFocus::syncFocusAndSave()
{
    if (!KNotice::askYesNo(QString(), tr("是否同步保存焦点？")))
        return;
    CameraSettingParameter *camera = CameraSettingParameter::instance();
    KCutter *cutter = KCutter::instance();
    const double focus = ZFCC();
    // Head 1 on platform 1 has its own pair of values; any other combination, such as head 2 on
    // platform 1, writes the second pair.
    if (cutter->getCurPlatNo() == 1 && cutter->getCurCutHeadNo() == 1) {
        camera->setZFCC(focus);
        camera->setHeadHeight(focus);
    } else {
        camera->setZFCC2(focus);
        camera->setHeadHeight2(focus);
    }
    // The result decides only about the notice at the end: the range is handed to CAutoFocus and
    // the platform switched after a failed save too.
    const bool saved = Preferences::instance()->saveDeviceParameters();
    CAutoFocus *laser = CAutoFocus::instance();
    laser->setStartZ(startZ());
    laser->setEndZ(endZ());
    cutter->switchPlatform(cutter->getCurPlatNo(), false);
    if (saved)
        KNotice::information(tr("同步焦点成功"), 1200);
}

void CSharpnessAutoFocus::syncSaveBoardThickness()
{
    if (!KNotice::askYesNo(QString(), tr("是否同步保存板子厚度？")))
        return;
    // The thickness is stored as the distance of the found focus from the head height: ZFCC 12.5
    // with a head height of 10 gives an offset of 2.5.
    CUserParaConfig::instance()->setFocusOffset(ZFCC() - CameraSettingParameter::instance()->headHeight());
    Preferences::instance()->saveDeviceParameters();
}

void CSharpnessAutoFocus::release()
{
    m_stop = true;
    if (!KThreadStop::waitHandlingEvents(this, KThreadStop::deadlineMs))
        KThreadStop::join(this, QStringLiteral("CSharpnessAutoFocus"), 0);
}

void CSharpnessAutoFocus::run()
{
    m_stop = false;
    searchFocus();
}

void CSharpnessAutoFocus::setProgress(int total, int step)
{
    if (total <= 0)
        return;
    // Multiplied in 64 bits and capped, since the step can pass the total: a range of 0 to 1 in
    // steps of 0.3 has a total of 3 but four heights, and the fourth would read 133.
    setProgressBarPercent(std::min(100, int(qint64(step) * 100 / total)));
}

bool CSharpnessAutoFocus::waitAxisInPlace(int axis)
{
    HIMCCBase *card = CMotionControlManager::instance()->card();
    // Axis 3 is asked with "M305"; a reply that parses to a non-zero integer means in place.
    const std::string query = formatC("M%d05", axis);
    QElapsedTimer waited;
    waited.start();
    const qint64 bound = KWait::scaled(inPlaceTimeoutMs);
    // A card that stops answering reads 0 like a moving axis: the wait is
    // bounded, and paced so the other users of the card (the status poll,
    // the input watcher) get their turn. The pace spares the card, not the
    // machine: it is real time, never scaled.
    while (!m_stop) {
        // Cleared on every pass, and its last byte is set to zero after the reply, so atoi reads a
        // terminated string. Without a card it stays empty and counts as not in place, which
        // leaves a stop or the time limit to end the wait.
        char reply[50] = {};
        if (card)
            card->GetResponse(reply, int(sizeof reply) - 1, QString::fromStdString(query));
        reply[sizeof reply - 1] = '\0';
        if (std::atoi(reply) != 0) {
            KWait::sleep(30);
            return true;
        }
        if (waited.elapsed() >= bound) {
            stopSharpnessAutoFocus();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(inPlacePollMs));
    }
    KWait::sleep(30);
    return false;
}

double CSharpnessAutoFocus::sharpnessNow()
{
    // The sharpness measures the view's working image, which only a
    // recognition renews: one on a picture taken here, so the value belongs
    // to this height whether or not the live task is recognising.
    KVisionView *view = KVisionView::instance();
    view->grabFrame(view->cameraIndex());
    view->recognize();
    return view->getSharpness();
}

double CSharpnessAutoFocus::fitFocus(const QVector<QPointF> &samples)
{
    // Both first() and the dereferenced maximum below need at least one sample.
    if (samples.isEmpty())
        return 0.0;
    const auto sharpest = std::max_element(samples.begin(), samples.end(),
                                           [](const QPointF &a, const QPointF &b) { return a.y() < b.y(); });
    double low = samples.first().x(), high = low, mean = 0;
    for (const QPointF &s : samples) {
        low = std::min(low, s.x());
        high = std::max(high, s.x());
        mean += s.x();
    }
    mean /= samples.size();
    // Heights about their mean: the same parabola, better conditioned sums.
    double n = samples.size(), sx = 0, sx2 = 0, sx3 = 0, sx4 = 0, sy = 0, sxy = 0, sx2y = 0;
    for (const QPointF &s : samples) {
        const double x = s.x() - mean, y = s.y();
        sx += x;
        sx2 += x * x;
        sx3 += x * x * x;
        sx4 += x * x * x * x;
        sy += y;
        sxy += x * y;
        sx2y += x * x * y;
    }
    // The normal equations of y = a*x*x + b*x + c, solved by Cramer's rule; c is left out because
    // the vertex needs only a and b. Heights 1, 2, 3 with sharpness 2, 5, 4 have mean 2 and give a
    // = -2, b = 1, so the vertex is 2 + 0.25 = 2.25.
    const double d = det3(sx4, sx3, sx2, sx3, sx2, sx, sx2, sx, n);
    // A single sample ends here: its centred height is 0, so the sums of powers vanish and d is 0.
    if (d == 0.0 || !std::isfinite(d))
        return sharpest->x();
    const double a = det3(sx2y, sx3, sx2, sxy, sx2, sx, sy, sx, n) / d;
    const double b = det3(sx4, sx2y, sx2, sx3, sxy, sx, sx2, sy, n) / d;
    // Written as a negation so that NaN is caught along with a flat or upward-opening parabola,
    // which has no maximum.
    if (!(a < 0.0))
        return sharpest->x();
    const double vertex = mean - b / (2.0 * a);
    if (!std::isfinite(vertex) || vertex < low || vertex > high)
        return sharpest->x();
    return vertex;
}

bool CSharpnessAutoFocus::stopped()
{
    if (!m_stop)
        return false;
    stopSharpnessAutoFocus();
    return true;
}

void CSharpnessAutoFocus::searchFocus()
{
    const QString badRange = tr("两端值大于最大值，请重新设置Z轴范围");
    // Read once, so a range edited during the search does not move its bounds.
    const double start = startZ(), end = endZ(), step = stepZ();
    // A step of 0 or less, or a range shorter than one step, has no usable
    // count of coarse steps.
    if (!(end > start) || !(step > 0.0) || end - start < step) {
        TMessageBox::warning(QString(), badRange);
        return;
    }
    const double steps = (end - start) / step;
    // The count serves only the progress bar. It is capped before the conversion, as a double
    // beyond the range of int has no defined result.
    const int total = steps < 1e6 ? int(steps) : 1000000;
    CMotionControlManager *manager = CMotionControlManager::instance();
    HIMCCBase *card = manager->card();
    const int axis = FocusHeights::focusAxis();
    const auto move = [card](int a, double z) {
        if (card)
            card->MoveAxis(a, z);
    };

    double z = start, best = 0.0, bestZ = start, first = 0.0, last = 0.0;
    bool any = false;
    // The heights run from start up to, but not including, end: 0 to 1 in steps of 0.25 samples 0,
    // 0.25, 0.5 and 0.75.
    for (int i = 1;; ++i) {
        setProgress(total, i);
        KWait::sleep(50);
        move(axis, z);
        if (stopped())
            return;
        if (!waitAxisInPlace(axis))
            return;
        if (manager->isAxisLimit(axis)) {
            const QString text = tr("Z轴碰到极限，寻找清晰度结束");
            qInfo().noquote() << text;
            TMessageBox::warning(QString(), text);
            return;
        }
        const double s = sharpnessNow();
        // Strictly greater, from a best of 0: a sharpness of 0 never counts as a find, and of
        // equal values the lower height is kept.
        if (s > best) {
            best = s;
            bestZ = z;
            any = true;
        }
        if (i == 1)
            first = s;
        last = s;
        z += step;
        if (stopped())
            return;
        if (!(z < end))
            break;
    }
    // The peak must stand above both the first and the last sample, otherwise the sharpness may
    // still rise beyond the range. Values 2, 7, 3 pass; 2, 5, 7 are refused because the last
    // equals the best.
    if (!any || !(last < best) || !(first < best)) {
        TMessageBox::warning(QString(), badRange);
        return;
    }

    // A coarse peak at 5.0 is scanned from 4.7 to 5.3.
    const double z0 = bestZ - fineHalfRange;
    QVector<QPointF> samples;
    samples.reserve(fineSteps + 1);
    move(axis, z0);
    if (!waitAxisInPlace(axis))
        return;
    samples << QPointF(z0, sharpnessNow());
    for (int k = 1; k <= fineSteps; ++k) {
        setProgress(fineSteps, k);
        // Computed from k rather than by repeated addition, so rounding errors do not pile up over
        // the steps.
        z = z0 + k * fineStep;
        move(3, z);
        move(axis, z);
        if (stopped())
            return;
        if (!waitAxisInPlace(axis))
            return;
        samples << QPointF(z, sharpnessNow());
        if (stopped())
            return;
    }
    // The search writes ZFCC only here, after a complete fine scan; one that was stopped or
    // refused leaves the earlier value in place.
    setZFCC(FocusHeights::rounded3(fitFocus(samples)));
    TMessageBox::information(QString(), tr("寻找焦点结束"));
}
