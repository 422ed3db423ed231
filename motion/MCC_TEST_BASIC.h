#pragma once

#include "motion/HIMCCBase.h"

#include <QMutex>
#include <atomic>
#include <string>

// The card driver: every interface operation as command lines of the card's
// language, sent on card slot 1 over TCP through the bound card client. It
// keeps the axis definitions, the soft limits of X..W, the relative zeros of
// both platforms and the platform mode, and applies them to every move and
// position read. Positions are user units; the card counts in motor counts.
class MCC_TEST_BASIC : public HIMCCBase
{
public:
    MCC_TEST_BASIC();
    ~MCC_TEST_BASIC() override;

    bool SetPara(const TMCCPara &para) override;
    bool SetLimitFlags(const unsigned char *flags) override;
    bool Config() override;
    bool Open() override;
    void Close() override;
    bool OpenBuffer() override;
    void CloseBuffer() override;
    bool IsBufferOpen() override;
    int GetScaleX() override;
    int GetScaleY() override;
    int GetScaleZ() override;
    bool GetResponse(char *reply, int size, const QString &command) override;
    bool GetResponseText(const QString &command, QString &reply) override;
    bool SendCommand(const QString &command) override;
    bool LoadCorFile(const char *data, int size) override;
    bool FileDownload(const QString &path) override;
    bool FileUpload(const QString &path) override;
    bool SendLine(const QString &line) override;
    int GetBufferCount() override;
    bool IsBufferFull() override;
    bool IsBufferEmpty() override;
    bool GetAxisPos(int axis, double *pos) override;
    bool GetPos(double *x, double *y, double *z, double *w) override;
    bool GetPos2(double *x, double *y, double *z, double *w) override;
    bool MoveXY(double x, double y) override;
    bool MoveAxis(int axis, double pos) override;
    bool MoveXY2(double x, double y) override;
    bool JogAxis(int axis, bool positive) override;
    bool MoveAxisRel(int axis, double distance) override;
    void KillAxis(int axis) override;
    void Abort() override;
    void StopAxis(int axis) override;
    int GetVariable(char letter, int number) override;
    void SetZeroHere(double *x, double *y) override;
    void SetZeroHere2(double *x, double *y) override;
    void SetZero(double x, double y) override;
    void SetZero2(double x, double y) override;
    void GetZero(double *x, double *y) override;
    void GetZero2(double *x, double *y) override;
    void StopJog(int axis, int ms) override;
    bool InitAxes(TMCCPara para) override;

    virtual const char *GetName();
    virtual int GetScaleW();
    virtual int GetScaleX2();
    virtual int GetScaleY2();
    virtual int GetScaleZ2();
    virtual int GetScaleW2();
    virtual bool ReadGpIn(unsigned short *value, int bank);
    virtual bool ReadGpOut(unsigned short *value, int bank);
    virtual bool WriteGpOut(unsigned short value, int bank);
    virtual bool ReadExIn(int *value, int bank);
    virtual bool WriteExOut(int value, int bank);
    virtual bool ReadExOut(int *value, int bank);
    virtual bool ReadH24ExIn(int *value, int bank);
    virtual bool WriteH24ExOut(int value, int bank);

    bool isConnected() const { return bConnected; }

private:
    // What moves and reads need, copied out under one lock so that a change
    // from another thread (InitAxes, SetZero) never tears an operation.
    // Indexed by axis number 1..8; soft limits exist for axes 1..4 only.
    struct Axes
    {
        int nMotor[9];
        int nScale[9];
        double fScaleZ = 0.0;
        double fScaleW = 0.0;
        int nLimitMin[9];
        int nLimitMax[9];
        bool bLimitMin[9];
        bool bLimitMax[9];
        int nPlatMode = 0;
        double fZeroX = 0.0;
        double fZeroY = 0.0;
        double fZeroX2 = 0.0;
        double fZeroY2 = 0.0;
    };

    Axes axes() const;
    static void applyScales(Axes &a, const TMCCPara &para);
    static void applyLimits(Axes &a, const TMCCPara &para);
    static int targetAxis(const Axes &a, int axis);
    static double positionZero(const Axes &a, int axis);
    static double clampCounts(const Axes &a, int axis, double counts);

    // One exchange under the exchange lock; the reply into reply (size - 1
    // characters at most). False when not connected or the library failed.
    bool exchange(const char *command, char *reply, int size);
    bool send(const std::string &command);
    // The motor's position in counts; false, counts left as they are, when the
    // exchange failed or the reply is no number ("[ERR]").
    bool readCounts(int motor, int areaSize, double *counts);
    // The axis's motor in user units minus zero into out; false when the read failed.
    bool readUnits(const Axes &a, int axis, double zero, double *out, int areaSize = 50);
    // Set-up exchanges straight to the library, replies ignored.
    int setupExchange(const char *command, char *reply = nullptr);
    void defineAxes(const Axes &a, bool withZ2W2);
    int slot() const { return nCardNo; }

    std::atomic<bool> bBufferOpen{false};
    Axes m_axes;
    const int nBusyLines = 13;
    QMutex m_exchangeLock;
    mutable QMutex m_axesLock; // guards m_axes, nReserved3, nPort and szAddr
    int nReserved3 = 0;
    int nPort = 5000;
    char szAddr[20];
    std::atomic<int> nCardNo{1};
    std::atomic<bool> bConnected{false};
};
