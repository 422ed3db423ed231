#pragma once

#include "settings/CurseData.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>

// The power and frequency curves over speed of the 17 layers, their JSON form
// (a job file's "cursePoints", the editor's curve files) and the switching of
// the curve editor between them.
class KCurseManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int layerIndex READ layerIndex WRITE setLayerIndex NOTIFY layerIndexChanged)
    Q_PROPERTY(bool freqOrPower READ freqOrPower WRITE setFreqOrPower NOTIFY freqOrPowerChanged)

public:
    static constexpr int LayerCount = 17;

    explicit KCurseManager(QObject *parent = nullptr);
    static KCurseManager *instance();

    int layerIndex() const { return m_layerIndex; }
    void setLayerIndex(int value);
    bool freqOrPower() const { return m_freqOrPower; }
    void setFreqOrPower(bool value);

    static bool isLayer(int layerIndex) { return unsigned(layerIndex) < unsigned(LayerCount); }

    // The record of a layer: the frequency curve (true) or the power curve.
    // A layer outside 0..16 has no record: the reference then goes to a scratch
    // record that is reset on every such call, so writes through it are lost.
    CurseData &curseData(int layerIndex, bool freqOrPower);
    CurseData &currentCurseData();

    // Connects the switching of the curve editor; call once, after the model and view exist.
    bool init();

    // Counts decodes, so that the curve editor can tell that the record it
    // mirrors was replaced underneath it.
    quint64 generation() const { return m_generation; }

    // The curve the editor showed last (uploads go there on the next switch).
    int lastShownLayer() const { return m_lastLayer; }
    bool lastShownKind() const { return m_lastKind; }

signals:
    void layerIndexChanged();
    void freqOrPowerChanged();

public slots:
    void flashCurseModel();

public:
    Q_INVOKABLE void copyToOther();
    Q_INVOKABLE void decode(const QJsonArray &root);
    Q_INVOKABLE void encode(QJsonArray &root);
    Q_INVOKABLE void decodeOne(int layerIndex, const QJsonObject &root);
    Q_INVOKABLE void encodeOne(int layerIndex, QJsonObject &root);

private:
    // The decoders and encodeLayer say whether a curve was empty; their
    // callers show one box for all the empty curves of one call.
    bool decodeCurve(const QJsonObject &layer, const char *key, const char *yKey, CurseData &data);
    QJsonObject encodeCurve(const CurseData &data, const char *yKey);
    void warnEmpty();
    bool decodeLayer(int layerIndex, const QJsonObject &root);
    bool encodeLayer(int layerIndex, QJsonObject &root);
    void recordsReplaced();
    void reloadShownCurve();

    int m_layerIndex = 0;
    bool m_freqOrPower = false;
    QList<CurseData> m_freq;
    QList<CurseData> m_power;
    CurseData m_scratch;
    int m_lastLayer = 1;
    bool m_lastKind = false;
    bool m_wired = false;
    quint64 m_generation = 0;
};
