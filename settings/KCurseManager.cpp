/*
 * Keeps one frequency and one power record per layer and moves them between JSON, memory and the
 * curve editor. A change of layer or kind emits a signal; once init() has run, it lands in
 * flashCurseModel(), which saves the editor's points to the curve shown before and loads the newly
 * selected one. Reading JSON takes another path: the records are overwritten first, then the
 * generation count rises and the editor reloads without saving. m_lastLayer and m_lastKind link
 * the two paths, as they name the record the editor's content belongs to.
 */
#include "settings/KCurseManager.h"

#include "common/KInteraction.h"
#include "settings/KCurseDataModel.h"
#include "settings/KCurseView.h"
#include "settings/KProcessParameter.h"
#include "settings/SettingAccess.h"

#include <QDebug>

KCurseManager::KCurseManager(QObject *parent)
    : QObject(parent)
{
    // Agrees with the initial m_lastLayer of 1, so the first switch saves the editor's points to
    // the layer that was selected until then. The signal emitted here reaches no slot, as nothing
    // can be connected yet.
    setLayerIndex(1);
    m_freqOrPower = false;
    for (int i = 0; i < LayerCount; ++i) {
        m_freq.append(CurseData());
        m_power.append(CurseData());
    }
}

KCurseManager *KCurseManager::instance()
{
    static KCurseManager manager;
    return &manager;
}

void KCurseManager::setLayerIndex(int value)
{
    if (m_layerIndex == value)
        return;
    m_layerIndex = value;
    emit layerIndexChanged();
}

void KCurseManager::setFreqOrPower(bool value)
{
    if (m_freqOrPower == value)
        return;
    m_freqOrPower = value;
    emit freqOrPowerChanged();
}

CurseData &KCurseManager::curseData(int layerIndex, bool freqOrPower)
{
    if (!isLayer(layerIndex)) {
        m_scratch = CurseData();
        return m_scratch;
    }
    return freqOrPower ? m_freq[layerIndex] : m_power[layerIndex];
}

CurseData &KCurseManager::currentCurseData()
{
    return curseData(m_layerIndex, m_freqOrPower);
}

bool KCurseManager::init()
{
    KProcessParameter *parameters = KProcessParameter::instance();
    connect(
        parameters, &KProcessParameter::layerCurrentIndexChanged, this,
        [this, parameters] {
            const int index = parameters->layerCurrentIndex();
            // Layer 0 keeps the editor where it is; an index without curves is not followed.
            if (index != 0 && isLayer(index) && index != m_layerIndex)
                setLayerIndex(index);
        },
        Qt::DirectConnection);
    connect(this, &KCurseManager::layerIndexChanged, this, &KCurseManager::flashCurseModel);
    connect(this, &KCurseManager::freqOrPowerChanged, this, &KCurseManager::flashCurseModel);
    // Until this is set, recordsReplaced() only counts, so JSON can be decoded before the model
    // and the view are in use.
    m_wired = true;
    return true;
}

void KCurseManager::flashCurseModel()
{
    KCurseDataModel *model = KCurseDataModel::instance();
    // Saving has to come before loading, because the download replaces the points the model holds.
    // On a switch from layer 1 to layer 3, m_lastLayer is still 1 here while m_layerIndex is
    // already 3, so the old points go to layer 1.
    model->upload(m_lastLayer, m_lastKind);
    model->download();
    qDebug().noquote() << m_lastLayer << m_layerIndex;
    qDebug().noquote() << m_lastKind << m_freqOrPower;
    m_lastLayer = m_layerIndex;
    m_lastKind = m_freqOrPower;
    KCurseView::instance()->update();
}

void KCurseManager::reloadShownCurve()
{
    // The records were replaced (a job or curve file was read): the editor must
    // show them instead of writing its old content back over them later.
    KCurseDataModel *model = KCurseDataModel::instance();
    model->download();
    // The editor now holds the selected curve, so the next switch has to save to this one.
    m_lastLayer = m_layerIndex;
    m_lastKind = m_freqOrPower;
    KCurseView::instance()->update();
}

void KCurseManager::copyToOther()
{
    if (!isLayer(m_layerIndex))
        return;
    // Only the points are copied; the other curve keeps its own current index, isAbsShow and
    // showType.
    curseData(m_layerIndex, !m_freqOrPower).points = curseData(m_layerIndex, m_freqOrPower).points;
}

void KCurseManager::decode(const QJsonArray &root)
{
    // Elements past the 17 layers have no record and are ignored.
    const int n = std::min(root.size(), int(LayerCount));
    bool empty = false;
    // The call stands left of the or, so it runs for each layer even after an empty curve was
    // found. Layers past the end of a short array keep their records.
    for (int i = 0; i < n; ++i)
        empty = decodeLayer(i, root.at(i).toObject()) || empty;
    // A damaged file may hold many empty curves: one box says so for all.
    if (empty)
        warnEmpty();
    // An empty array replaced no record, so the editor is left alone.
    if (n > 0)
        recordsReplaced();
}

void KCurseManager::encode(QJsonArray &root)
{
    bool empty = false;
    for (int layer = 0; layer < LayerCount; ++layer) {
        QJsonObject object;
        empty = encodeLayer(layer, object) || empty;
        // The position in the array is the layer number for decode(), which holds only if the
        // caller's array came in empty.
        root.append(object);
    }
    if (empty)
        warnEmpty();
}

void KCurseManager::decodeOne(int layerIndex, const QJsonObject &root)
{
    if (!isLayer(layerIndex))
        return;
    if (decodeLayer(layerIndex, root))
        warnEmpty();
    recordsReplaced();
}

bool KCurseManager::decodeLayer(int layerIndex, const QJsonObject &root)
{
    // Both curves are decoded before the results are combined; calling them inside one or
    // expression would skip the power curve whenever the frequency curve is empty.
    const bool freqEmpty = decodeCurve(root, "freqVelocity", "fs", m_freq[layerIndex]);
    const bool powerEmpty = decodeCurve(root, "powerVelocity", "ps", m_power[layerIndex]);
    return freqEmpty || powerEmpty;
}

void KCurseManager::recordsReplaced()
{
    ++m_generation;
    if (m_wired)
        reloadShownCurve();
}

void KCurseManager::encodeOne(int layerIndex, QJsonObject &root)
{
    if (isLayer(layerIndex) && encodeLayer(layerIndex, root))
        warnEmpty();
}

bool KCurseManager::encodeLayer(int layerIndex, QJsonObject &root)
{
    if (!isLayer(layerIndex))
        return false;
    const CurseData &freq = m_freq.at(layerIndex);
    const CurseData &power = m_power.at(layerIndex);
    root.insert(QStringLiteral("freqVelocity"), encodeCurve(freq, "fs"));
    root.insert(QStringLiteral("powerVelocity"), encodeCurve(power, "ps"));
    return freq.points.isEmpty() || power.points.isEmpty();
}

// The speeds in "vs" decide the number of points: a missing y becomes 0 and surplus y values are
// dropped. With vs = [0, 0.5, 1] and ps = [0.2, 0.4] the points are (0, 0.2), (0.5, 0.4) and (1,
// 0). The result is true if either array is empty, even when points were made from the speeds
// alone.
bool KCurseManager::decodeCurve(const QJsonObject &layer, const char *key, const char *yKey, CurseData &data)
{
    const QJsonObject curve = layer.value(QLatin1String(key)).toObject();
    data.currentIndex = SettingAccess::jsonInt(curve.value(QStringLiteral("currentIndex")));
    data.isAbsShow = SettingAccess::jsonBool(curve.value(QStringLiteral("isAbsShow")));
    data.showType = SettingAccess::jsonInt(curve.value(QStringLiteral("showType")));
    const QJsonArray ys = curve.value(QLatin1String(yKey)).toArray();
    const QJsonArray xs = curve.value(QStringLiteral("vs")).toArray();
    data.points.clear();
    for (int i = 0; i < xs.size(); ++i) {
        const double y = i < ys.size() ? SettingAccess::jsonDouble(ys.at(i)) : 0.0;
        data.points.append(QPointF(SettingAccess::jsonDouble(xs.at(i)), y));
    }
    return ys.isEmpty() || xs.isEmpty();
}

QJsonObject KCurseManager::encodeCurve(const CurseData &data, const char *yKey)
{
    QJsonObject curve;
    curve.insert(QStringLiteral("currentIndex"), data.currentIndex);
    curve.insert(QStringLiteral("isAbsShow"), data.isAbsShow);
    curve.insert(QStringLiteral("showType"), data.showType);
    QJsonArray xs, ys;
    for (const QPointF &p : data.points) {
        xs.append(p.x());
        ys.append(p.y());
    }
    curve.insert(QStringLiteral("vs"), xs);
    curve.insert(QLatin1String(yKey), ys);
    return curve;
}

void KCurseManager::warnEmpty()
{
    KInteraction::MessageRequest request;
    request.icon = QMessageBox::Information;
    request.title = tr("warning: curse is empty");
    request.text = request.title;
    request.buttons = QMessageBox::Yes | QMessageBox::No;
    request.defaultButton = QMessageBox::Yes;
    KInteraction::message(request);
}
