#pragma once

// The card interface of the flying-scan library. The library borrows one
// through its parameter record and never creates, opens, closes or frees it.
// Slots are in a fixed order for the whole system; the few operations that
// only a two-head or simulated card needs have bodies here.

#include "flyscan/CDevice.h"
#include "flyscan/TMCCPara.h"

#include <string>

namespace NS_ORV_OFS2 {

class HIMCC : public CDevice
{
public:
    ~HIMCC() override {}

    virtual bool SetPara(TMCCPara &para) = 0;
    virtual bool OpenBuffer() = 0;
    virtual void CloseBuffer() = 0;
    virtual bool IsBufferOpen() = 0;
    virtual int GetScaleX() = 0;
    virtual int GetScaleY() = 0;
    virtual int GetScaleZ() = 0;
    // Clears reply, sends command and leaves the NUL-terminated reply (at
    // most length bytes with the NUL) in it.
    virtual bool GetResponse(char *reply, int length, const std::string &command) = 0;
    virtual bool SendCommand(const std::string &command) = 0;
    // One line into the card's open program buffer.
    virtual bool SendLine(const std::string &line) = 0;
    virtual int GetBufferCount() = 0;
    virtual bool IsBufferFull() = 0;
    virtual bool IsBufferEmpty() = 0;
    virtual bool GetAxisPos(int axis, double *position) = 0;
    virtual bool GetPos(double *x, double *y, double *z, double *w) = 0;
    virtual bool GetPos2(double *x2, double *y2, double *z, double *w) { return false; }
    virtual bool MoveXY(double x, double y) = 0;
    virtual bool MoveAxis(int axis, double position) = 0;
    virtual bool MoveXY2(double x, double y) { return false; }
    virtual bool JogAxis(int axis, int direction) = 0;
    virtual bool MoveAxisRel(int axis, double distance) = 0;
    virtual void KillAxis(int motor) = 0;
    virtual void Abort() = 0;
    virtual void StopAxis(int axis) = 0;
    virtual int GetVariable(char letter, int number) = 0;
    virtual void SetZeroHere(double *x, double *y) = 0;
    virtual void SetZeroHere2(double *x, double *y) {}
    virtual double ToMachineX(double x) = 0;
    virtual double ToMachineY(double y) = 0;
    virtual double ToWorkX(double x) = 0;
    virtual double ToWorkY(double y) = 0;
    virtual void SetZero(double x, double y) {}
    virtual void SetZero2(double x, double y) {}
    virtual void GetZero(double *x, double *y) = 0;
    virtual void GetZero2(double *x, double *y) {}
    virtual bool IsSimulated() { return false; }
    virtual void StopJog(int axis, int milliseconds) {}
    virtual bool LoadCorFile(const char *path, int table) = 0;
    // A block of data (a card program text) to the card in the card client's
    // bulk transfer; true when every byte was acknowledged.
    virtual bool DownloadData(const char *data, int size) = 0;
};

} // namespace NS_ORV_OFS2
