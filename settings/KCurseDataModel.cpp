/*
 * Holds the points of the curve being edited as a list model and runs the editor's operations on
 * them. The points are a working copy of one record in KCurseManager: download() loads it, and the
 * edits change the copy inside the matching row signals and then upload() it. Points stay
 * normalised; the speed, frequency and power limits serve only to convert them to and from display
 * texts. init() connects the signals that keep limits, titles and view current, and then loads the
 * first curve.
 */
#include "settings/KCurseDataModel.h"

#include "common/CLocaleFormat.h"
#include "common/KNotifyChannel.h"
#include "settings/KCurseManager.h"
#include "settings/KCurseView.h"
#include "settings/KCurveSampling.h"
#include "settings/KDeviceConfig.h"
#include "settings/KProcessParameter.h"
#include "settings/SettingAccess.h"
#include "settings/TkSplineFunc.h"

#include <cmath>

namespace {

// Smallest x distance between two neighbours that still takes a new point between them; a distance
// of exactly this much is refused.
const double minInsertGap = 0.005;
// A moved point must stay further than this from its neighbours, in x and in y.
const double minMoveGap = 0.001;
const int curveSamples = 2000;

QString twoDecimals(double v)
{
    return QString::fromStdString(formatC("%.2f", v));
}

} // namespace

// Starting from the manager's present generation lets upload() work before the first download, as
// long as the records are not read anew in between.
KCurseDataModel::KCurseDataModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_func(std::make_shared<TkSplineFunc>())
    , m_downloadedGeneration(KCurseManager::instance()->generation())
{
}

KCurseDataModel *KCurseDataModel::instance()
{
    static KCurseDataModel model;
    return &model;
}

// Properties: assign and announce only on a change.
void KCurseDataModel::setCurrentIndex(int value)
{
    if (SettingAccess::change(m_currentIndex, value))
        emit currentIndexChanged();
}

void KCurseDataModel::setMaxXValue(double value)
{
    if (SettingAccess::change(m_maxXValue, value))
        emit maxXValueChanged();
}

void KCurseDataModel::setMaxYValue(double value)
{
    if (SettingAccess::change(m_maxYValue, value))
        emit maxYValueChanged();
}

void KCurseDataModel::setIsAbsShow(bool value)
{
    if (SettingAccess::change(m_isAbsShow, value))
        emit isAbsShowChanged();
}

void KCurseDataModel::setShowType(int value)
{
    if (SettingAccess::change(m_showType, value))
        emit showTypeChanged();
}

QString KCurseDataModel::xUnitString() const
{
    // The unit texts are read and replaced through a mutex of their own, unlike the numbers above.
    return SettingAccess::copy(m_xUnitMutex, m_xUnitString);
}

void KCurseDataModel::setXUnitString(const QString &value)
{
    if (SettingAccess::assign(m_xUnitMutex, m_xUnitString, value))
        emit xUnitStringChanged();
}

QString KCurseDataModel::yUnitString() const
{
    return SettingAccess::copy(m_yUnitMutex, m_yUnitString);
}

void KCurseDataModel::setYUnitString(const QString &value)
{
    if (SettingAccess::assign(m_yUnitMutex, m_yUnitString, value))
        emit yUnitStringChanged();
}

void KCurseDataModel::setMaxPointCount(int value)
{
    if (SettingAccess::change(m_maxPointCount, value))
        emit maxPointCountChanged();
}

void KCurseDataModel::setCurseType(int value)
{
    if (SettingAccess::change(m_curseType, value))
        emit curseTypeChanged();
}

void KCurseDataModel::setCurrentCount(int value)
{
    if (SettingAccess::change(m_currentCount, value))
        emit currentCountChanged();
}

// To be called once: a second call would connect every signal again and run each slot twice per
// change. The direct connections run the slots in the emitting thread before the emit returns, so
// titles and limits are already updated when a setter comes back.
bool KCurseDataModel::init()
{
    KCurseManager *manager = KCurseManager::instance();
    KProcessParameter *parameters = KProcessParameter::instance();
    const auto direct = Qt::DirectConnection;
    connect(manager, &KCurseManager::freqOrPowerChanged, this, &KCurseDataModel::updateXTitle, direct);
    connect(this, &KCurseDataModel::isAbsShowChanged, this, &KCurseDataModel::updateXTitle, direct);
    connect(manager, &KCurseManager::freqOrPowerChanged, this, &KCurseDataModel::updateYTitle, direct);
    connect(this, &KCurseDataModel::isAbsShowChanged, this, &KCurseDataModel::updateYTitle, direct);
    connect(this, &KCurseDataModel::isAbsShowChanged, this, &KCurseDataModel::notifyPointsChanged, direct);
    connect(this, &KCurseDataModel::isAbsShowChanged, this, &KCurseDataModel::repaintView, direct);
    connect(this, &KCurseDataModel::showTypeChanged, this, &KCurseDataModel::repaintView, direct);
    connect(manager, &KCurseManager::layerIndexChanged, this, &KCurseDataModel::refreshLimits, direct);
    connect(manager, &KCurseManager::freqOrPowerChanged, this, &KCurseDataModel::refreshLimits, direct);
    connect(parameters, &KProcessParameter::lineSpeedChanged, this, &KCurseDataModel::refreshLimits, direct);
    connect(parameters, &KProcessParameter::laserFreqChanged, this, &KCurseDataModel::refreshLimits, direct);
    connect(parameters, &KProcessParameter::laserPowerChanged, this, &KCurseDataModel::refreshLimits, direct);
    connect(parameters, &KProcessParameter::laserDutyChanged, this, &KCurseDataModel::refreshLimits, direct);
    connect(KDeviceConfig::instance(), &KDeviceConfig::maxPowerChanged, this, &KCurseDataModel::refreshLimits, direct);
    refreshLimits();
    // Comes after the connections, so that a display mode loaded from the record also updates the
    // titles.
    download();
    return true;
}

void KCurseDataModel::updateXTitle()
{
    setXUnitString(m_isAbsShow ? QStringLiteral("Speed(mm/s)") : QStringLiteral("Speed(%)"));
}

void KCurseDataModel::updateYTitle()
{
    if (KCurseManager::instance()->freqOrPower())
        setYUnitString(m_isAbsShow ? QStringLiteral("Frequency(Hz)") : QStringLiteral("Frequency(%)"));
    else
        setYUnitString(m_isAbsShow ? QStringLiteral("Power(W)") : QStringLiteral("Power(%)"));
}

// Reads the limits of the selected layer, which stand for 1.0 on each axis. The points do not
// change, but their displayed values do, so view and rows are refreshed even when the limits stay
// the same.
void KCurseDataModel::refreshLimits()
{
    KCurseManager *manager = KCurseManager::instance();
    const int layer = manager->layerIndex();
    // Without a valid layer the previous limits stay.
    if (!KCurseManager::isLayer(layer))
        return;
    KProcessParameter *p = KProcessParameter::instance();
    setMaxXValue(p->lineSpeedGetAt(layer));
    if (manager->freqOrPower())
        setMaxYValue(p->laserFreqGetAt(layer));
    else
        setMaxYValue(p->laserDutyGetAt(layer) / 100.0
                     * (p->laserPowerGetAt(layer) / 100.0 * KDeviceConfig::instance()->maxPower()));
    repaintView();
    notifyPointsChanged();
}

int KCurseDataModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: the points themselves have no child rows.
    return parent.isValid() ? 0 : m_points.size();
}

QVariant KCurseDataModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.parent().isValid() || index.row() < 0 || index.row() >= m_points.size())
        return QVariant();
    if (role == XRole)
        return m_points.at(index.row()).x();
    if (role == YRole)
        return m_points.at(index.row()).y();
    return QVariant();
}

QHash<int, QByteArray> KCurseDataModel::roleNames() const
{
    return {{XRole, "x"}, {YRole, "y"}};
}

void KCurseDataModel::notifyPointsChanged()
{
    // Over the real rows, so that a bound view refreshes every point.
    if (m_points.isEmpty())
        return;
    emit dataChanged(index(0), index(m_points.size() - 1), {XRole, YRole});
}

void KCurseDataModel::repaintView()
{
    KCurseView::instance()->update();
}

// text is marked for translation in this class's context.
void KCurseDataModel::warn(const char *text)
{
    emit KNotifyChannel::instance()->notifyWarning(tr(text), 0);
}

void KCurseDataModel::handPointsToFunction()
{
    // With fewer than two points the function keeps those it was given before.
    if (m_points.size() >= 2)
        m_func->setControlPoints(m_points);
}

// Transfer to and from the manager's records.

void KCurseDataModel::upload()
{
    KCurseManager *manager = KCurseManager::instance();
    upload(manager->layerIndex(), manager->freqOrPower());
}

void KCurseDataModel::download()
{
    KCurseManager *manager = KCurseManager::instance();
    download(manager->layerIndex(), manager->freqOrPower());
    handPointsToFunction();
}

void KCurseDataModel::upload(int layerIndex, bool freqOrPower)
{
    KCurseManager *manager = KCurseManager::instance();
    if (!KCurseManager::isLayer(layerIndex))
        return;
    // The records were read anew since this model loaded them: its content is stale.
    if (manager->generation() != m_downloadedGeneration)
        return;
    // A reference, so the assignments below write straight into the manager's record.
    CurseData &record = manager->curseData(layerIndex, freqOrPower);
    record.currentIndex = m_currentIndex;
    record.isAbsShow = m_isAbsShow;
    record.showType = m_showType;
    record.points = m_points;
}

void KCurseDataModel::download(int layerIndex, bool freqOrPower)
{
    KCurseManager *manager = KCurseManager::instance();
    if (!KCurseManager::isLayer(layerIndex))
        return;
    // A copy, so slots run by the setters below cannot alter the values halfway through loading.
    const CurseData record = manager->curseData(layerIndex, freqOrPower);
    // From here on upload() accepts this content, until the records are read anew.
    m_downloadedGeneration = manager->generation();
    setCurrentIndex(record.currentIndex);
    setShowType(record.showType);
    removeAllRows();
    if (!record.points.isEmpty()) {
        // Skipped for an empty record, whose last row would be -1.
        beginInsertRows(QModelIndex(), 0, record.points.size() - 1);
        m_points = record.points;
        endInsertRows();
    }
    setCurrentCount(m_points.size());
    // Set last because its signal refreshes the rows and the view, which must find the new points
    // in place.
    setIsAbsShow(record.isAbsShow);
}

void KCurseDataModel::removeAllRows()
{
    // An empty list has no valid row range to announce.
    if (m_points.isEmpty())
        return;
    beginRemoveRows(QModelIndex(), 0, m_points.size() - 1);
    m_points.clear();
    endRemoveRows();
}

// Plain list operations: they check only the index.

void KCurseDataModel::append(double x, double y)
{
    // The order of x is not checked. Points should come with rising x, since actTouchAdd() finds a
    // gap only between neighbours that rise.
    beginInsertRows(QModelIndex(), m_points.size(), m_points.size());
    m_points.append(QPointF(x, y));
    endInsertRows();
    setCurrentCount(m_points.size());
    handPointsToFunction();
    upload();
}

void KCurseDataModel::insert(int index, double x, double y)
{
    // An index equal to the size is refused too; adding at the end is the work of append().
    if (index < 0 || index >= m_points.size())
        return;
    beginInsertRows(QModelIndex(), index, index);
    m_points.insert(index, QPointF(x, y));
    endInsertRows();
    setCurrentCount(m_points.size());
    upload();
}

void KCurseDataModel::setAt(int index, double x, double y)
{
    if (index < 0 || index >= m_points.size())
        return;
    // Takes the values as given; the limits set by the neighbours are applied only in actSetAt().
    m_points[index] = QPointF(x, y);
    notifyPointsChanged();
    upload();
}

void KCurseDataModel::remove(int index)
{
    // Two points always remain. Unlike actDelete(), this also removes an end point.
    if (index < 0 || index >= m_points.size() || m_points.size() <= 2)
        return;
    beginRemoveRows(QModelIndex(), index, index);
    m_points.removeAt(index);
    endRemoveRows();
    setCurrentCount(m_points.size());
    upload();
}

void KCurseDataModel::resetToDefaultPoints()
{
    removeAllRows();
    beginInsertRows(QModelIndex(), 0, 1);
    // The same two points that a new CurseData starts with.
    m_points = {QPointF(0.2, 0.2), QPointF(0.8, 0.8)};
    endInsertRows();
    setCurrentCount(m_points.size());
    handPointsToFunction();
    upload();
}

void KCurseDataModel::clear()
{
    resetToDefaultPoints();
}

double KCurseDataModel::getCurseY(double x)
{
    // The function evaluates the points it was last given: give it the current
    // ones, so that a value is never taken from an outdated (or absent) spline.
    if (m_showType >= 2)
        handPointsToFunction();
    return curveValueAt(x, m_points, m_func, m_showType);
}

QPolygonF KCurseDataModel::curvePolygon()
{
    return sampleCurve(curveSamples, m_points, m_func, m_showType);
}

// Editing operations of the curve editor.

void KCurseDataModel::actBtnAdd()
{
    // Adds a point in the middle of the gap to the right of the selected point, or to the left
    // when the last one is selected. With x at 0.2 and 0.8 and index 1 selected, i is 0 and the
    // new point lands at x = 0.5 with index 1.
    const int count = m_points.size();
    if (count >= m_maxPointCount) {
        // The literal is marked here because warn() translates a variable, from which the
        // translation tools cannot collect the text.
        warn(QT_TRANSLATE_NOOP("KCurseDataModel", "点数过多，最多256个点 "));
        return;
    }
    if (count < 2)
        return;
    // A selection outside the list counts as the first point.
    const int b = (m_currentIndex < 0 || m_currentIndex >= count) ? 0 : m_currentIndex;
    const int i = b == count - 1 ? b - 1 : b;
    const QPointF p0 = m_points.at(i);
    const QPointF p1 = m_points.at(i + 1);
    // The negated form also refuses a distance that is not a number.
    if (!(std::abs(p0.x() - p1.x()) > minInsertGap)) {
        warn(QT_TRANSLATE_NOOP("KCurseDataModel", "间距太小，无法插入 "));
        return;
    }
    const double x = (p0.x() + p1.x()) * 0.5;
    // Read before the insertion, so the new point lies on the curve through the existing points.
    const double y = getCurseY(x);
    beginInsertRows(QModelIndex(), i + 1, i + 1);
    m_points.insert(i + 1, QPointF(x, y));
    endInsertRows();
    setCurrentCount(m_points.size());
    upload();
    setCurrentIndex(i + 1);
    repaintView();
}

// Adds a point on the curve at a touched x. Between 0.2 and 0.8, a touch at 0.5 inserts at index
// 1. A touch left of the first point, right of the last or exactly on a point adds nothing and
// gives no warning.
void KCurseDataModel::actTouchAdd(double x)
{
    const int count = m_points.size();
    if (count >= m_maxPointCount) {
        warn(QT_TRANSLATE_NOOP("KCurseDataModel", "点数过多，最多256个点 "));
        return;
    }
    if (x < 0 || x > 1)
        return;
    for (int i = 0; i + 1 < count; ++i) {
        const double x0 = m_points.at(i).x();
        const double x1 = m_points.at(i + 1).x();
        if (!(x0 < x && x < x1))
            continue;
        if (x1 - x0 <= minInsertGap) {
            warn(QT_TRANSLATE_NOOP("KCurseDataModel", "间距太小，无法插入 "));
            return;
        }
        const double y = getCurseY(x);
        // insert() announces the row and uploads the record.
        insert(i + 1, x, y);
        setCurrentIndex(i + 1);
        repaintView();
        return;
    }
}

void KCurseDataModel::actDelete()
{
    const int c = m_currentIndex;
    const int count = m_points.size();
    // The end points cannot be deleted here. As the selected point lies before the last one, its
    // index remains valid and afterwards selects the point that followed it.
    if (c > 0 && c < count - 1 && count > 2) {
        beginRemoveRows(QModelIndex(), c, c);
        m_points.removeAt(c);
        endRemoveRows();
        setCurrentCount(m_points.size());
        upload();
    }
    repaintView();
}

void KCurseDataModel::actClear()
{
    resetToDefaultPoints();
    setCurrentIndex(0);
    repaintView();
}

// Moves a point as far as its neighbours allow, judging x and y separately. With points (0.2, 0.2)
// and (0.8, 0.8), moving the first to (0.9, 0.5) refuses x and takes y, giving (0.2, 0.5). The
// result is true when at least one coordinate was accepted.
bool KCurseDataModel::actSetAt(int index, double x, double y)
{
    const int count = m_points.size();
    if (index < 0 || index >= count) {
        repaintView();
        return false;
    }
    const bool first = index == 0;
    const bool last = index == count - 1;
    // An end point has one neighbour only; the corner (0, 0) or (1, 1) stands in for the other.
    const QPointF prev = first ? QPointF(0, 0) : m_points.at(index - 1);
    const QPointF next = last ? QPointF(1, 1) : m_points.at(index + 1);
    const auto inside = [](double v, double lo, double hi) {
        // Strictly between the limits in y as well, so points that rise keep rising. Where the
        // next y is not above the previous one, no new y is accepted.
        return lo < v && v < hi && std::abs(v - lo) > minMoveGap && std::abs(hi - v) > minMoveGap;
    };
    // The first point may sit exactly on 0 and the last exactly on 1, values which inside() would
    // refuse as too close to the limit.
    const bool takeX = (first && x == 0) || (last && x == 1) || inside(x, prev.x(), next.x());
    const bool takeY = (first && y == 0) || (last && y == 1) || inside(y, prev.y(), next.y());
    const QPointF old = m_points.at(index);
    m_points[index] = QPointF(takeX ? x : old.x(), takeY ? y : old.y());
    // Announced even when both coordinates were refused, so that a bound view shows the kept
    // position again.
    notifyPointsChanged();
    upload();
    repaintView();
    return takeX || takeY;
}

// Finds the control point near pt by testing only the ends of the segment found for its x.
// Distance and tolerance are in normalised coordinates. index is written only on a hit, and the
// left end wins when both are near enough.
bool KCurseDataModel::isPtInControlPts(const QPointF &pt, double tol, int &index)
{
    const int count = m_points.size();
    if (count < 2)
        return false;
    const int k = TkSplineFunc::findSegment(m_points, pt.x());
    const auto distance = [&](int i) { return std::hypot(m_points.at(i).x() - pt.x(), m_points.at(i).y() - pt.y()); };
    if (distance(k) < tol) {
        index = k;
        return true;
    }
    // The last point has no right neighbour to test.
    if (k != count - 1 && distance(k + 1) < tol) {
        index = k + 1;
        return true;
    }
    return false;
}

// Value texts.

QString KCurseDataModel::getXValueString(double x, bool showUnit)
{
    // With a limit of 200, x = 0.25 reads "50.00mm/s" in absolute display and "25.00%" otherwise.
    if (m_isAbsShow)
        return twoDecimals(x * m_maxXValue) + (showUnit ? QStringLiteral("mm/s") : QString());
    return twoDecimals(x * 100) + (showUnit ? QStringLiteral("%") : QString());
}

QString KCurseDataModel::getYValueString(double y, bool showUnit)
{
    if (m_isAbsShow) {
        // The unit follows the kind of curve selected in the manager, as does the limit from
        // refreshLimits().
        const QString unit = KCurseManager::instance()->freqOrPower() ? QStringLiteral("Hz") : QStringLiteral("W");
        return twoDecimals(y * m_maxYValue) + (showUnit ? unit : QString());
    }
    return twoDecimals(y * 100) + (showUnit ? QStringLiteral("%") : QString());
}

// Only converts and stores nothing: with a limit of 200, the text "50" gives 0.25 in absolute
// display and 0.5 in percent. The text must come without its unit, since "50mm/s" is not a number
// and would give 0.
double KCurseDataModel::setXValueString(const QString &x)
{
    const double v = x.trimmed().toDouble(); // 0 when the text is not a number
    return v / (m_isAbsShow ? m_maxXValue : 100.0);
}

double KCurseDataModel::setYValueString(const QString &y)
{
    // Here too, a text that is not a plain number counts as 0.
    const double v = y.trimmed().toDouble();
    return v / (m_isAbsShow ? m_maxYValue : 100.0);
}
