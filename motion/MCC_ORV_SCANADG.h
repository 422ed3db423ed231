#pragma once

// The scanner driver of a card with two galvo heads. Each head keeps its own
// position, delays, speeds, packet and record file; its lines travel in
// packets "@G1<$nnnn|…|" or "@G2<$nnnn|…|" of up to 4096 bytes, sent by the
// drawing thread itself (no sender thread) once the head's buffer on the
// card has room. SelectHead(2) turns the head-1 operations to head 2; slots
// 49 to 60 always act on head 2. Nothing in the program creates it.

#include "motion/HIScanner.h"
#include "motion/TScannerPara.h"

#include <QString>
#include <memory>
#include <string>

class QFile;
class HIMCCBase;

class MCC_ORV_SCANADG : public HIScanner
{
public:
    MCC_ORV_SCANADG();
    ~MCC_ORV_SCANADG() override;

    bool IsReady() override;
    bool Init() override;
    bool Close() override;
    bool SetScanPara(const TScannerPara &para) override;
    bool SetMarkPara(const TScanMarkPara &para) override;
    bool BeginBuffer(QString &reply, bool fullSetup) override;
    void FinishList() override;
    bool JumpTo(double x, double y) override;
    bool MarkTo(double x, double y) override;
    // Arcs by end point are not drawn here: false, nothing queued (callers
    // fall back to ArcToChords).
    bool ArcTo(const double end[2], const double start[2], const double centre[2], bool clockwise) override;
    bool MarkToRapid(double x, double y) override;
    bool ArcToAngle(double centreX, double centreY, double sweepDegrees) override;
    bool SetValuePair(int a, int b) override;
    void SelectHead(int head) override;
    bool SendLine(const char *line) override;
    void PostFinish() override;
    void EndBuffer() override;
    // The second pointer is keepOpen: when it points to a non-zero value, a
    // finished list leaves the galvo buffer open. The third is not used.
    bool QueryBuffer(int *thirdField, int *keepOpen, int *unused) override;
    double GetElapsedSec() override;
    int GetLineCount() override;
    int GetBufferLimit() override;
    bool NewFile(QString marker) override;
    void SetNoClamp(bool noClamp) override;
    void EndPath(bool closed) override;
    void LaserPulse(unsigned duration) override;
    bool OpenLaser() override;
    bool CloseLaser() override;
    void SetM48(quint16 value) override;
    quint16 GetM48() override;
    int GetM58() override;
    bool SetExtraValue(int index, double value) override;
    double GetExtraValue(int index) override;
    bool SetSpwmPara(double halfPeriod, double width1, double width2, bool secondLaser, short mode) override;
    void GetSpwmPara(int *frequency, int *width1, int *width2) override;
    bool ReservedFlagA() override;
    bool ReservedFlagB() override;
    bool SetCorrection(double m11, double m12, double m21, double m22) override;
    bool SetCorrectionOffset(double xo, double yo) override;
    bool SetCorrection2(double m11, double m12, double m21, double m22) override;
    bool SetCorrectionOffset2(double xo, double yo) override;
    int ReservedValue() override;
    bool IsInField(double millimetres) override;
    void SetLaserOnDelayOffset(int microseconds) override;
    bool ArcToChords(double centreX, double centreY, double startX, double startY, double sweepRadians,
                     double tolerance) override;
    const char *GetName() override;

    // Head 2.
    virtual bool SetMarkPara2(const TScanMarkPara &para);
    virtual bool BeginBuffer2(QString &reply, bool fullSetup);
    virtual void FinishList2();
    virtual bool JumpTo2(double x, double y);
    virtual bool MarkTo2(double x, double y);
    virtual bool ArcToAngle2(double centreX, double centreY, double sweepDegrees);
    virtual bool SendLine2(const char *line);
    virtual void EndBuffer2();
    virtual bool QueryBuffer2(int *thirdField, int *keepOpen);
    virtual bool OpenLaser2();
    virtual bool CloseLaser2();
    virtual bool ArcToChords2(double centreX, double centreY, double startX, double startY, double sweepRadians,
                              double tolerance);

    int selectedHead() const { return m_selectedHead; }

    static constexpr int packetSize = 4096;
    static constexpr int prefixLength = 4;                  // "@G1<"
    static constexpr int headerLength = prefixLength + 6;   // "@G1<$nnnn|"
    static constexpr int bufferLimit = 180000;              // card lines above which sending waits
    static constexpr int defaultCaliFactor = 860;           // head 1's, before the first SetScanPara

private:
    struct Head
    {
        int number = 1;
        int closeSlack = 1; // the packet closes when length + line + slack reaches packetSize
        int caliFactor = 0;
        double curX = 0.0; // counts
        double curY = 0.0;
        bool laserOnPending = false;
        double markSpeed = 0.0;
        double jumpSpeed = 0.0;
        int jumpDelay = 0;
        qint16 laserOnDelay = 0;
        qint16 laserOffDelay = 0;
        int markDelay = 0;
        int polygonDelay = 0;
        char packet[packetSize];
        int packetLength = 0;
        std::unique_ptr<QFile> record;
    };
    struct PulseWidths
    {
        double value = 50000.0; // Hz
        double width1 = 0.0;    // µs
        double width2 = 0.0;
    };

    Head &head(int number) { return number == 1 ? m_head1 : m_head2; }
    Head &selected() { return head(m_selectedHead == 1 ? 1 : 2); }
    HIMCCBase *card() const { return m_para.pMcc; }
    bool command(const std::string &text);
    bool command(const char *text);
    int responseInt(const char *request, int replySize);

    // Line entry of a head: packs the line (sending the full packet first) or,
    // without packing, sends it alone. counted: a line of a head-1 slot.
    bool queue(Head &h, const char *line, int length, bool counted);
    bool queuef(Head &h, bool counted, const char *format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 4, 5)))
#endif
        ;
    void startPacket(Head &h);
    // Closes the head's packet and hands it to the card (after the flow
    // control when asked); the card's answer.
    bool flushPacket(Head &h, bool flowControl);
    void waitForRoom(Head &h);
    void record(Head &h, const char *text, int length);
    void recordBoth(const QByteArray &text);
    // Longest line a packet of this head can take.
    int maxLineLength(const Head &h) const { return packetSize - headerLength - h.closeSlack - 1; }

    void applyMarkPara(Head &h, const TScanMarkPara &para);
    bool beginBuffer(Head &h, QString &reply, bool fullSetup);
    void endBuffer(Head &h);
    void finishList(Head &h, bool counted);
    bool jumpTo(Head &h, double x, double y, bool counted);
    bool markTo(Head &h, double x, double y, bool counted);
    bool arcToAngle(Head &h, double cx, double cy, double sweepDegrees, bool centreInField, bool counted);
    bool queryBuffer(Head &h, int *thirdField, int *keepOpen);
    bool openLaser(Head &h);
    bool closeLaser(Head &h);
    void laserOnLine(Head &h, bool counted);

    bool sendPulseWidths(int laser, bool bufferForm);
    bool sendOffset(int head);
    double fieldMax() const { return m_para.b20BitCoord ? 524288.0 : 32767.0; }
    double fieldMin() const { return m_para.b20BitCoord ? -524288.0 : -32768.0; }
    bool inField(double counts) const { return counts >= fieldMin() && counts <= fieldMax(); }
    bool clampPoint(double *x, double *y) const; // true when a coordinate was moved
    bool beyondSpan(double counts) const;
    static double mm(const Head &h, double counts);

    TOrvScanPara m_para; // card, flags, limits, both heads' offsets and files
    Head m_head1;
    Head m_head2;
    int m_selectedHead = 1;
    bool m_outputLevel = true;
    quint16 m_m48 = 0;
    double m_extra1 = 0.0;
    double m_extra2 = 0.0;
    PulseWidths m_pulse[2];
    quint32 m_tickStart = 0;
    quint32 m_tickEnd = 0;
    int m_lineCount = 0;
};
