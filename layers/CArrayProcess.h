#pragma once

#include <QThread>
#include <atomic>

// Step-and-repeat processing (QML "arrayProcess"): the job run over a grid of
// platform positions. The buttons of its dialog, the enable state of the main
// window's process buttons while the dialog is open, and the start, stop,
// pause and resume of an array run.
class CArrayProcess : public QThread
{
    Q_OBJECT
    Q_PROPERTY(bool startBtn READ startBtn WRITE setStartBtn NOTIFY startBtnChanged)
    Q_PROPERTY(bool stopBtn READ stopBtn WRITE setStopBtn NOTIFY stopBtnChanged)
    Q_PROPERTY(bool pauseBtn READ pauseBtn WRITE setPauseBtn NOTIFY pauseBtnChanged)
    Q_PROPERTY(bool continueBtn READ continueBtn WRITE setContinueBtn NOTIFY continueBtnChanged)
    Q_PROPERTY(bool enableBtnCtrl READ enableBtnCtrl WRITE setEnableBtnCtrl NOTIFY enableBtnCtrlChanged)
    Q_PROPERTY(bool enableMainBtnCtrl READ enableMainBtnCtrl WRITE setEnableMainBtnCtrl NOTIFY enableMainBtnCtrlChanged)

public:
    explicit CArrayProcess(QObject *parent = nullptr);
    ~CArrayProcess() override;
    static CArrayProcess *instance();

    // Array start is enabled; false while an array run is going.
    bool startBtn() const { return m_startBtn; }
    void setStartBtn(bool value);
    bool stopBtn() const { return m_stopBtn; }
    void setStopBtn(bool value);
    bool pauseBtn() const { return m_pauseBtn; }
    void setPauseBtn(bool value);
    bool continueBtn() const { return m_continueBtn; }
    void setContinueBtn(bool value);
    // The count and distance fields are editable.
    bool enableBtnCtrl() const { return m_enableBtnCtrl; }
    void setEnableBtnCtrl(bool value);
    // The main window's process buttons are enabled.
    bool enableMainBtnCtrl() const { return m_enableMainBtnCtrl; }
    void setEnableMainBtnCtrl(bool value);

    // No array run is active; setting it asks a running loop to end.
    bool idle() const { return m_idle; }

public slots:
    void startArrayCut();
    void stopArrayCut();
    void pauseArrayCut();
    void resumeArrayCut();

signals:
    void startBtnChanged();
    void stopBtnChanged();
    void pauseBtnChanged();
    void continueBtnChanged();
    void enableBtnCtrlChanged();
    void enableMainBtnCtrlChanged();

private:
    void setButtons(bool start, bool stop, bool pause, bool resume);

    std::atomic<bool> m_startBtn{true};
    std::atomic<bool> m_stopBtn{false};
    std::atomic<bool> m_pauseBtn{false};
    std::atomic<bool> m_continueBtn{false};
    std::atomic<bool> m_enableBtnCtrl{false};
    std::atomic<bool> m_enableMainBtnCtrl{true};
    std::atomic<bool> m_idle{true};
};
