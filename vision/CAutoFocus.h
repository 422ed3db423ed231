#pragma once

#include "vision/FocusTestLines.h"

#include <QString>

#include <atomic>

// Automatic laser focus (QML "autoFocus"): marks one test pattern per Z
// height, the platform stepping between them, so the operator can pick the
// sharpest; optionally the camera visits the marks and names the best one.
// The chosen height becomes the laser head height of the camera settings.
// Its settings are not stored.
class CAutoFocus : public FocusTestLines
{
    Q_OBJECT
    Q_PROPERTY(int testShape READ testShape WRITE setTestShape NOTIFY testShapeChanged)
    Q_PROPERTY(bool manualFocus READ manualFocus WRITE setManualFocus NOTIFY manualFocusChanged)
    Q_PROPERTY(int autoFocusMode READ autoFocusMode WRITE setAutoFocusMode NOTIFY autoFocusModeChanged)

public:
    explicit CAutoFocus(QObject *parent = nullptr);
    static CAutoFocus *instance();

    // The camera's fixed offset from the galvo centre that the automatic
    // evaluation assumes, mm.
    static constexpr double obscOffsetX = 10.0;
    static constexpr double obscOffsetY = 0.0;

    int testShape() const { return m_testShape; }
    void setTestShape(int value);
    bool manualFocus() const { return m_manualFocus; }
    void setManualFocus(bool value);
    int autoFocusMode() const { return m_autoFocusMode; }
    void setAutoFocusMode(int value);

public slots:
    void getZFCC(int index) { chooseHeight(index); }
    void execAutoFocus();
    void stopAutoFocus();
    void syncFocusAndSave();

signals:
    void testShapeChanged();
    void manualFocusChanged();
    void autoFocusModeChanged();
    // Message list lines: append, clear all, change one field (role 257 text,
    // 258 colour, 259 status such as "[OK]").
    void showInfo(QString strInfo, QString color);
    void clearInfo();
    void setData(int index, QString strInfo, int role);

protected:
    void run() override;

private:
    // The steps of a run; each false ends it.
    bool approach(int zAxis, int stepAxis, double start);
    bool markPatterns(int stepAxis, double start);
    void markPattern(double h);
    void evaluate(int stepAxis, double start, bool haveAxisZ);
    // The axis after a synchronous move: false (and the warning shown) when
    // it stands on a limit away from home.
    bool clearOfLimit(int axis);
    void ok(int line) { emit setData(line, QStringLiteral("[OK]"), 259); }
    void blue(const QString &text) { emit showInfo(text, QStringLiteral("blue")); }

    std::atomic<int> m_testShape{0};
    std::atomic<bool> m_manualFocus{true};
    std::atomic<int> m_autoFocusMode{0};
};
