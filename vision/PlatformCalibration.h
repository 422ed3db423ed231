#pragma once

#include <QMutex>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <vector>

// Platform calibration (QML "platformCalibration"): measures the stage's real
// positions over a grid of points with the camera. The run moves the camera
// over each point in turn, recognises the mark there and records its theory,
// actual and offset position; the signals feed the dialog's message list and
// point table. Nothing reads the results back.
class PlatformCalibration : public QThread
{
    Q_OBJECT
    Q_PROPERTY(int cols READ cols WRITE setCols NOTIFY colsChanged)
    Q_PROPERTY(int rows READ rows WRITE setRows NOTIFY rowsChanged)
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(int selectIndex READ selectIndex WRITE setSelectIndex NOTIFY selectIndexChanged)
    Q_PROPERTY(double basePosX READ basePosX WRITE setBasePosX NOTIFY basePosXChanged)
    Q_PROPERTY(double basePosY READ basePosY WRITE setBasePosY NOTIFY basePosYChanged)
    Q_PROPERTY(double stepX READ stepX WRITE setStepX NOTIFY stepXChanged)
    Q_PROPERTY(double stepY READ stepY WRITE setStepY NOTIFY stepYChanged)
    Q_PROPERTY(bool paused READ paused WRITE setPaused NOTIFY pausedChanged)
    Q_PROPERTY(bool pausedEnable READ pausedEnable WRITE setPausedEnable NOTIFY pausedEnableChanged)
    Q_PROPERTY(bool isExecute READ isExecute WRITE setIsExecute NOTIFY isExecuteChanged)
    Q_PROPERTY(bool bRet READ bRet WRITE setBRet NOTIFY bRetChanged)

public:
    static constexpr int maxPoints = 10000;
    // The measured grid's file, in the data folder.
    static constexpr const char *fileName = "PlatformCor.txt";

    // One grid point, mm; offset = actual - theory.
    struct CaliPoint
    {
        double theoryX = 0, theoryY = 0, actualX = 0, actualY = 0, offsetX = 0, offsetY = 0;
    };

    explicit PlatformCalibration(QObject *parent = nullptr);
    static PlatformCalibration *instance();

    int cols() const { return m_cols; }
    void setCols(int value);
    int rows() const { return m_rows; }
    void setRows(int value);
    int currentIndex() const { return m_currentIndex; }
    void setCurrentIndex(int value);
    int selectIndex() const { return m_selectIndex; }
    void setSelectIndex(int value);
    double basePosX() const { return m_basePosX; }
    void setBasePosX(double value);
    double basePosY() const { return m_basePosY; }
    void setBasePosY(double value);
    double stepX() const { return m_stepX; }
    void setStepX(double value);
    double stepY() const { return m_stepY; }
    void setStepY(double value);
    bool paused() const { return m_paused; }
    void setPaused(bool value);
    bool pausedEnable() const { return m_pausedEnable; }
    void setPausedEnable(bool value);
    bool isExecute() const { return m_isExecute; }
    void setIsExecute(bool value);
    bool bRet() const { return m_bRet; }
    void setBRet(bool value);

    bool isRunning() const { return m_running; }
    CaliPoint point(int index) const;
    QStringList noList() const { return m_noList; }
    QStringList theoryList() const { return m_theoryList; }
    QStringList actualList() const { return m_actualList; }
    QStringList offsetList() const { return m_offsetList; }

    // At shutdown: a run is stopped and joined (events handled, as it may wait
    // on a box of this thread); one that misses the deadline is logged.
    void release();

    // The camera's offset from the cut head for the current head and platform.
    static QPointF cameraOffset();

public slots:
    void execute();
    void stop();
    void getPos();
    void moveToPos();
    void moveToSel();
    void manualRecog();
    void saveSetup();
    // Writes the measured grid to fileName (relative to the data folder):
    // false, with "数据不存在,不能生成数据", while a point has no measurement.
    bool makeCaliFile();

signals:
    // Message list: append (the status text is not shown), change one field, clear.
    void showStrInfo(QString strInfo, QString color, QString start = QString());
    void setListData(int index, QString str, int role);
    void clearStrInfo();
    // Point table: append a row, change one field (259 actual, 260 offset,
    // 261 colour), clear, refill with placeholder rows.
    void showTableData(QString No, QString theory, QString actual, QString offset);
    void setTableData(int index, QString str, int role);
    void clearTableData();
    void initTableData();

    void colsChanged();
    void rowsChanged();
    void currentIndexChanged();
    void selectIndexChanged();
    void basePosXChanged();
    void basePosYChanged();
    void stepXChanged();
    void stepYChanged();
    void pausedChanged();
    void pausedEnableChanged();
    void isExecuteChanged();
    void bRetChanged();

protected:
    void run() override;

private:
    void message(const QString &text, const QString &color = QStringLiteral("blue"));
    // The grid's theory points in measuring order (a serpentine).
    QVector<QPointF> gridTheory() const;
    // False, with the cause, when a point lies outside the platform's range.
    bool movesInsideTravel();
    void buildGrid();
    // True when every point was measured.
    bool measureGrid();
    // The mark's position relative to the zero under the camera; false on a
    // stop when watchStop is set, or after maxRecognizeDelay (with the
    // time-out warning).
    bool recognizePoint(double &outX, double &outY, bool watchStop = false);
    // The camera over the relative position (x, y), without waiting.
    void moveCamera(double x, double y);

    std::atomic<int> m_cols{5};
    std::atomic<int> m_rows{5};
    std::atomic<int> m_currentIndex{0};
    std::atomic<int> m_selectIndex{0};
    std::atomic<double> m_basePosX{0.0};
    std::atomic<double> m_basePosY{0.0};
    std::atomic<double> m_stepX{10.0};
    std::atomic<double> m_stepY{10.0};
    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_pausedEnable{false};
    std::atomic<bool> m_isExecute{false};
    std::atomic<bool> m_bRet{false};
    std::atomic<bool> m_running{false};
    // Set by stop(): the run's synchronous moves watch it.
    std::atomic<bool> m_stopRequested{false};

    // The points and texts: the run and manualRecog (GUI thread) both write them.
    mutable QMutex m_mutex;
    // The grid of the last run: columns, rows, base and steps.
    int m_gridCols = 0;
    int m_gridRows = 0;
    QPointF m_gridBase;
    QPointF m_gridStep;
    std::vector<CaliPoint> m_points;
    QStringList m_noList;
    QStringList m_theoryList;
    QStringList m_actualList;
    QStringList m_offsetList;
};
