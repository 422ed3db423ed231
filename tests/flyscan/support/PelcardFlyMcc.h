#pragma once

// The tests' card object of the flying-scan library: the card interface over
// the real card client library on card slot 1. It speaks the card object's
// rules for what the library calls (buffer, exchanges, line count, work zero,
// correction files); the motion and IO slots answer false or 0 and send
// nothing.

#include "flyscan/HIMCC.h"

#include <memory>
#include <string>

class PelcardFlyMcc : public NS_ORV_OFS2::HIMCC
{
public:
    // The card that Config reaches: a TCP link to 127.0.0.1:port.
    explicit PelcardFlyMcc(int port = 0);
    ~PelcardFlyMcc() override;
    // A card object configured and opened on the simulator at port, as the
    // library finds it; null when slot 1 cannot be configured.
    static std::unique_ptr<PelcardFlyMcc> connected(int port);

    const char *GetName() override;
    // Configures and connects slot 1.
    bool Config() override;
    // Reads the work zeros P110, P210, P120 and P220; does not connect.
    bool Open() override;
    bool Close() override;

    bool SetPara(NS_ORV_OFS2::TMCCPara &para) override;
    bool OpenBuffer() override;
    void CloseBuffer() override;
    bool IsBufferOpen() override;
    int GetScaleX() override;
    int GetScaleY() override;
    int GetScaleZ() override;
    bool GetResponse(char *reply, int length, const std::string &command) override;
    bool SendCommand(const std::string &command) override;
    bool SendLine(const std::string &line) override;
    int GetBufferCount() override;
    bool IsBufferFull() override;
    bool IsBufferEmpty() override;
    bool GetAxisPos(int axis, double *position) override;
    bool GetPos(double *x, double *y, double *z, double *w) override;
    bool MoveXY(double x, double y) override;
    bool MoveAxis(int axis, double position) override;
    bool JogAxis(int axis, int direction) override;
    bool MoveAxisRel(int axis, double distance) override;
    void KillAxis(int motor) override;
    void Abort() override;
    void StopAxis(int axis) override;
    int GetVariable(char letter, int number) override;
    void SetZeroHere(double *x, double *y) override;
    double ToMachineX(double x) override;
    double ToMachineY(double y) override;
    double ToWorkX(double x) override;
    double ToWorkY(double y) override;
    void GetZero(double *x, double *y) override;
    bool LoadCorFile(const char *path, int table) override;
    bool DownloadData(const char *data, int size) override;

    int bufferOpen = 0;
    double zeroX1 = 0, zeroY1 = 0, zeroX2 = 0, zeroY2 = 0;
    int sendLineCalls = 0; // SendLine calls, for tests that tell it from GetResponse

private:
    double readZero(const char *variable);

    int m_port;
};
