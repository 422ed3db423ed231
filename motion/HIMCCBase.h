#pragma once

#include "motion/TAxisType.h"
#include "motion/TMCCPara.h"

#include <QString>

// The program's interface to one motion-control card: command lines and
// replies, program lines and the card's buffer, positions and moves of axes
// 1..8 (TAxisType) in user units, the relative zeros of two platforms. The
// virtual slots keep this order; drivers append their own after them.
class HIMCCBase
{
public:
    virtual ~HIMCCBase();

    virtual bool SetPara(const TMCCPara &para) = 0;
    // Eight soft-limit enables in the order of TMCCPara::bSoftLimit.
    virtual bool SetLimitFlags(const unsigned char *flags) = 0;
    virtual bool Config() = 0;
    virtual bool Open() = 0;
    virtual void Close() = 0;
    virtual bool OpenBuffer() = 0;
    virtual void CloseBuffer() = 0;
    virtual bool IsBufferOpen() = 0;
    virtual int GetScaleX() = 0;
    virtual int GetScaleY() = 0;
    virtual int GetScaleZ() = 0;
    // The reply as a NUL-terminated text of at most size - 1 characters.
    virtual bool GetResponse(char *reply, int size, const QString &command) = 0;
    virtual bool GetResponseText(const QString &command, QString &reply) = 0;
    virtual bool SendCommand(const QString &command) = 0;
    virtual bool LoadCorFile(const char *data, int size) = 0;
    virtual bool FileDownload(const QString &path) = 0;
    virtual bool FileUpload(const QString &path) = 0;
    virtual bool SendLine(const QString &line) = 0;
    virtual int GetBufferCount() = 0;
    virtual bool IsBufferFull() = 0;
    virtual bool IsBufferEmpty() = 0;
    // Position reads fill only the outputs that are not null.
    virtual bool GetAxisPos(int axis, double *pos) = 0;
    virtual bool GetPos(double *x, double *y, double *z, double *w) = 0;
    virtual bool GetPos2(double *x, double *y, double *z, double *w) = 0;
    // Moves answer once the card took the command, not when the axis arrived.
    virtual bool MoveXY(double x, double y) = 0;
    virtual bool MoveAxis(int axis, double pos) = 0;
    virtual bool MoveXY2(double x, double y);
    virtual bool JogAxis(int axis, bool positive) = 0;
    virtual bool MoveAxisRel(int axis, double distance) = 0;
    virtual void KillAxis(int axis) = 0;
    virtual void Abort() = 0;
    virtual void StopAxis(int axis) = 0;
    // An I, P or M variable as an integer, or -1.
    virtual int GetVariable(char letter, int number) = 0;
    virtual void SetZeroHere(double *x, double *y) = 0;
    virtual void SetZeroHere2(double *x, double *y);
    virtual void SetZero(double x, double y);
    virtual void SetZero2(double x, double y);
    virtual void GetZero(double *x, double *y) = 0;
    virtual void GetZero2(double *x, double *y);
    virtual bool ReservedQuery();
    virtual void StopJog(int axis, int ms);
    // Redefines the axes of a connected card from a record.
    virtual bool InitAxes(TMCCPara para);
};
