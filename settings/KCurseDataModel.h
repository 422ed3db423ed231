#pragma once

#include "settings/AbstractCurseFunc.h"

#include <QAbstractListModel>
#include <QMutex>
#include <QPointF>
#include <QPolygonF>
#include <QString>

// Editing model of the one curve the curve editor shows (the power or the
// frequency curve of one layer, as KCurseManager selects it): a working copy of
// its points and settings, published to QML as a list model (roles "x", "y"),
// with the editing rules of the editor and the unit texts. Every change is
// written straight back into the selected record.
class KCurseDataModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(double maxXValue READ maxXValue WRITE setMaxXValue NOTIFY maxXValueChanged)
    Q_PROPERTY(double maxYValue READ maxYValue WRITE setMaxYValue NOTIFY maxYValueChanged)
    Q_PROPERTY(bool isAbsShow READ isAbsShow WRITE setIsAbsShow NOTIFY isAbsShowChanged)
    Q_PROPERTY(int showType READ showType WRITE setShowType NOTIFY showTypeChanged)
    Q_PROPERTY(QString xUnitString READ xUnitString WRITE setXUnitString NOTIFY xUnitStringChanged)
    Q_PROPERTY(QString yUnitString READ yUnitString WRITE setYUnitString NOTIFY yUnitStringChanged)
    Q_PROPERTY(int maxPointCount READ maxPointCount WRITE setMaxPointCount NOTIFY maxPointCountChanged)
    Q_PROPERTY(int curseType READ curseType WRITE setCurseType NOTIFY curseTypeChanged)
    Q_PROPERTY(int currentCount READ currentCount WRITE setCurrentCount NOTIFY currentCountChanged)

public:
    enum Roles { XRole = Qt::UserRole + 1, YRole = Qt::UserRole + 2 };

    explicit KCurseDataModel(QObject *parent = nullptr);
    static KCurseDataModel *instance();

    // Connects the model to the manager, the process parameters and the device
    // configuration; refreshes the limits and loads the selected curve.
    bool init();
    // Axis ranges from the selected layer's speed, frequency or power.
    void refreshLimits();
    // The curve sampled for drawing (2000 spline samples).
    QPolygonF curvePolygon();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<QPointF> &points() const { return m_points; }
    CurseFuncPtr curveFunction() const { return m_func; }

    int currentIndex() const { return m_currentIndex; }
    void setCurrentIndex(int value);
    double maxXValue() const { return m_maxXValue; }
    void setMaxXValue(double value);
    double maxYValue() const { return m_maxYValue; }
    void setMaxYValue(double value);
    bool isAbsShow() const { return m_isAbsShow; }
    void setIsAbsShow(bool value);
    int showType() const { return m_showType; }
    void setShowType(int value);
    QString xUnitString() const;
    void setXUnitString(const QString &value);
    QString yUnitString() const;
    void setYUnitString(const QString &value);
    int maxPointCount() const { return m_maxPointCount; }
    void setMaxPointCount(int value);
    int curseType() const { return m_curseType; }
    void setCurseType(int value);
    int currentCount() const { return m_currentCount; }
    void setCurrentCount(int value);

signals:
    void currentIndexChanged();
    void maxXValueChanged();
    void maxYValueChanged();
    void isAbsShowChanged();
    void showTypeChanged();
    void xUnitStringChanged();
    void yUnitStringChanged();
    void maxPointCountChanged();
    void curseTypeChanged();
    void currentCountChanged();

public:
    Q_INVOKABLE void append(double x, double y);
    Q_INVOKABLE void setAt(int index, double x, double y);
    Q_INVOKABLE void remove(int index);
    Q_INVOKABLE void insert(int index, double x, double y);
    Q_INVOKABLE void clear();
    Q_INVOKABLE double getCurseY(double x);
    Q_INVOKABLE void upload();
    Q_INVOKABLE void download();
    Q_INVOKABLE void upload(int layerIndex, bool freqOrPower);
    Q_INVOKABLE void download(int layerIndex, bool freqOrPower);
    Q_INVOKABLE bool actSetAt(int index, double x, double y);
    Q_INVOKABLE void actBtnAdd();
    Q_INVOKABLE void actTouchAdd(double x);
    Q_INVOKABLE void actDelete();
    Q_INVOKABLE void actClear();
    Q_INVOKABLE QString getXValueString(double x, bool showUnit = true);
    Q_INVOKABLE QString getYValueString(double y, bool showUnit = true);
    Q_INVOKABLE double setXValueString(const QString &x);
    Q_INVOKABLE double setYValueString(const QString &y);
    Q_INVOKABLE bool isPtInControlPts(const QPointF &pt, double tol, int &index);

private:
    void handPointsToFunction();
    void resetToDefaultPoints();
    void removeAllRows();
    void notifyPointsChanged();
    void updateXTitle();
    void updateYTitle();
    void repaintView();
    void warn(const char *text);

    int m_currentIndex = 1;
    double m_maxXValue = 20;
    double m_maxYValue = 20;
    bool m_isAbsShow = true;
    int m_showType = 2;
    mutable QMutex m_xUnitMutex;
    QString m_xUnitString = QStringLiteral("Speed(mm/s)");
    mutable QMutex m_yUnitMutex;
    QString m_yUnitString = QStringLiteral("Power(W)");
    int m_maxPointCount = 256;
    int m_curseType = 0;
    int m_currentCount = 0;
    QList<QPointF> m_points;
    CurseFuncPtr m_func;
    // The manager's decode count at the last download: a record replaced since
    // then is not overwritten with this model's stale points.
    quint64 m_downloadedGeneration = 0;
};
