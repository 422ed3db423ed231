#pragma once

// The card object the program lends the flying-scan library. It has no link
// of its own: every exchange is one card client call for card slot 1, the
// card the motion-control manager opened, through the resolved pointers of
// the card client binding. It holds no lock; the card client serialises all
// exchanges. The zeros and bufferOpen are plain fields: they are changed only
// while no plan or flight runs on the object.

#include "flyscan/HIMCC.h"
#include "flyscan/TMCCPara.h"

#include <cstdint>
#include <string>

namespace NS_ORV_OFS2 {

class IMccCommandLog;

class CFly2DMcc : public HIMCC
{
public:
    CFly2DMcc();
    ~CFly2DMcc() override;
    CFly2DMcc(const CFly2DMcc &) = delete;
    CFly2DMcc &operator=(const CFly2DMcc &) = delete;

    const char *GetName() override;
    // Stores the link of slot 1 in the card client; an open link stays.
    bool Config() override;
    // Reads the work zeros; the connection belongs to the motion-control
    // manager, so this always succeeds.
    bool Open() override;
    bool Close() override;

    // Refuses a card kind other than 2, a card number outside 1..255 and an
    // address without its NUL, and then changes nothing.
    bool SetPara(TMCCPara &para) override;
    // Connects on first use unless autoConnect is 0.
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
    bool GetPos2(double *x2, double *y2, double *z, double *w) override;
    bool MoveXY(double x, double y) override;
    bool MoveAxis(int axis, double position) override;
    bool MoveXY2(double x, double y) override;
    bool JogAxis(int axis, int direction) override;
    bool MoveAxisRel(int axis, double distance) override;
    void KillAxis(int motor) override;
    void Abort() override;
    void StopAxis(int axis) override;
    int GetVariable(char letter, int number) override;
    void SetZeroHere(double *x, double *y) override;
    void SetZeroHere2(double *x, double *y) override;
    double ToMachineX(double x) override;
    double ToMachineY(double y) override;
    double ToWorkX(double x) override;
    double ToWorkY(double y) override;
    void SetZero(double x, double y) override;
    void SetZero2(double x, double y) override;
    void GetZero(double *x, double *y) override;
    void GetZero2(double *x, double *y) override;
    bool IsSimulated() override;
    void StopJog(int axis, int milliseconds) override;
    bool LoadCorFile(const char *path, int table) override;
    bool DownloadData(const char *data, int size) override;

    virtual int GetScaleW();
    virtual int GetScaleX2();
    virtual int GetScaleY2();
    virtual int GetScaleZ2();
    virtual int GetScaleW2();
    virtual bool ReadGpIn(uint16_t *value, int index);
    virtual bool ReadGpOut(uint16_t *value, int index);
    virtual bool WriteGpOut(uint16_t value, int index);
    virtual bool ReadExIn(int32_t *value, int index);
    virtual bool WriteExOut(int32_t value, int index);
    virtual bool ReadExOut(int32_t *value, int index);
    virtual bool ReadH24ExIn(int32_t *value, int index);
    virtual bool WriteH24ExOut(int32_t value, int index);
    // The raw counts of the galvo motors 9 and 10.
    virtual bool GetGalvoPos(double *x, double *y);

    int bufferOpen = 0;
    int motor[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8}; // card motor of axes 1..8
    int scale[9] = {};                            // counts per mm of axes 1..8
    double rawScaleZ = 0;
    double rawScaleW = 0;
    int platformMode = 0;
    int bufferFullLines = 13;
    IMccCommandLog *cmdLog = nullptr;
    double zeroX1 = 0, zeroY1 = 0;
    double zeroX2 = 0, zeroY2 = 0;
    int linkMode = 0;
    int port = 0;
    char address[20] = {};

private:
    struct Limits
    {
        int negative = 0;
        int positive = 0;
        bool set() const { return positive > 0 && negative < 0; }
        double clamp(double counts) const;
    };

    // One mcc_get_response on slot 1 into the cleared reply; the card
    // client's result, -1 while the binding has no pointer.
    static int exchange(const std::string &command, char *reply, int length);
    static double replyNumber(const char *reply);
    static int replyInteger(const char *reply);
    // The counts of a motor ("#nP"), 0 when the card does not answer.
    static double motorCounts(int motorNumber, int length);
    static Limits softLimits(int motorNumber);
    // Axis 5 to 1 and 6 to 4 in platform mode 1.
    int remapped(int axis) const;
    // The axis's position in mm from its counts, or 0 without a scale.
    double axisPosition(int axis, double axisScale, int length) const;
    void sendMove(int motorNumber, double counts);
    // Absolute moves of two axes in counts, each clamped by its motor's limits.
    bool moveClampedPair(int xAxis, double tx, int yAxis, double ty);
    // The zero's two card variables through 50-byte replies.
    static void writeZero(const char *xFormat, const char *yFormat, double x, double y);
};

} // namespace NS_ORV_OFS2
