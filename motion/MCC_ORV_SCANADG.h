#pragma once

// The scanner driver of a card with two galvo heads. Each head keeps its own
// position, delays, speeds, packet and record file; its lines travel in
// packets "@G1<$nnnn|…|" or "@G2<$nnnn|…|" of up to 4096 bytes, sent by the
// drawing thread itself (no sender thread) once the head's buffer on the
// card has room. SelectHead(2) turns the head-1 operations to head 2; slots
// 49 to 60 always act on head 2. Nothing in the program creates it.

#include "motion/KScannerDriver.h"

#include <QString>
#include <atomic>
#include <memory>

class QFile;

class MCC_ORV_SCANADG : public KScannerDriver
{
public:
    MCC_ORV_SCANADG();
    ~MCC_ORV_SCANADG() override;

    bool Init() override;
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
    void SelectHead(int head) override;
    bool SendLine(const char *line) override;
    void EndBuffer() override;
    // The second pointer is keepOpen: when it points to a non-zero value, a
    // finished list leaves the galvo buffer open. The third is not used.
    bool QueryBuffer(int *thirdField, int *keepOpen, int *unused) override;
    int GetLineCount() override;
    bool NewFile(QString marker) override;
    void SetNoClamp(bool noClamp) override;
    void LaserPulse(unsigned duration) override;
    bool OpenLaser() override;
    bool CloseLaser() override;
    bool SetSpwmPara(double halfPeriod, double width1, double width2, bool secondLaser, short mode) override;
    bool ArcToChords(double centreX, double centreY, double startX, double startY, double sweepRadians,
                     double tolerance) override;
    bool StreamFailed() override { return m_streamFailed; }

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
    static constexpr int defaultCaliFactor = 860;           // head 1's, before the first SetScanPara

private:
    struct Head
    {
        int number = 1;
        int closeSlack = 1; // the packet closes when length + line + slack reaches packetSize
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
    Head &head(int number) { return number == 1 ? m_head1 : m_head2; }
    Head &selected() { return head(m_selectedHead == 1 ? 1 : 2); }
    // Head 1's factor is the record's nCaliFactor, head 2's nCaliFactor2.
    int factor(const Head &h) const { return h.number == 1 ? m_para.nCaliFactor : m_para.nCaliFactor2; }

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

    double mm(const Head &h, double counts) const;

    Head m_head1;
    Head m_head2;
    int m_selectedHead = 1;
    int m_lineCount = 0;
    // A line or packet that did not reach the card, or a buffer query without
    // answer, since the last full BeginBuffer.
    std::atomic<bool> m_streamFailed{false};
};
