#pragma once

#include "entities/KEntity.h"

#include <QByteArray>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QtGui/qrgb.h>

#include <array>
#include <vector>

class ByteReader;
class KDocument;

// Reads the pen strokes of an HP-GL/2 plotter file, optionally wrapped in PJL
// and PCL, as point, line and polyline entities. The pen moves of PU, PD, PA,
// PR and PE, the arcs and circles of AA, AR and CI (drawn in chords as a
// plotter draws them), SP and PC are carried out, in either letter case; IN,
// DF, CT and DT set the modes they belong to. Every other mnemonic is
// recognised so that its text never mixes with a neighbour's, and ignored.
// Plotter units become millimetres by one factor (the file's scaling and
// rotation commands are not applied), and each stroke goes on the layer whose
// colour is the pen's.
class KPltImport
{
public:
    static constexpr int MaxPendingPoints = 16000;
    static constexpr int MaxTokenLength = 500;
    static constexpr int HistorySize = 40;
    static constexpr double DefaultUnit = 0.025; // millimetres per plotter unit
    // Degrees between chord ends of an arc or circle without a chord parameter.
    static constexpr double DefaultChordAngle = 5;

    // The file suffixes of plotter files, without the dot.
    static const QStringList &fileSuffixes();

    // Entities go to document; null: to the document manager's current one.
    explicit KPltImport(KDocument *document = nullptr);

    // Reads the file and adds its strokes in file order. False only when it
    // cannot be opened (nothing is added then).
    bool importFile(const QString &path);

    // Group × 100 + place in the group of a two-letter HP-GL/2 mnemonic in
    // either letter case (PD is 206, SP 408), 0 when the pair is none.
    static int mnemonicCode(int first, int second);
    // The highest layer whose default colour is rgb, 0 when none is.
    static int layerOfColor(QRgb rgb);
    // The colour pen takes at the start of every import.
    static QRgb defaultPenColor(int pen);

private:
    enum Code {
        CO = 101, DF = 102, IN = 103,
        AA = 201, AR = 202, CI = 204, PA = 205, PD = 206, PE = 207, PR = 208, PU = 209,
        SP = 408,
        DT = 506, LB = 509,
        BP = 601, CT = 602,
        PC = 703,
    };
    // How a command ended: complete, cut off by the end of the input, or no
    // command before the end.
    enum Read { Complete, Last, None };
    // The pen a plotting command moves with.
    enum Pen { Up, Down, Current };

    int next();
    Read readCommand();
    Read readParameters();
    Read readLabel();
    bool readEscape();
    bool skipPjl();
    void addHistory(int c);
    void implicitPenDown();
    void carryOut(const char *params, int length);

    void resetModes();
    void penDown(const char *params, int length);
    void plot(const char *params, int length, Pen pen);
    void arc(const char *params, int length, bool relative);
    void circle(const char *params, int length);
    double chordAngle(const double *value, double radius) const;
    void moveTo(const QPointF &point, const QPointF &strokeStart);
    void encodedPolyline(const char *params, int length);
    void selectPen(const char *params, int length);
    void penColor(const char *params, int length);

    void addPoint(const QPointF &point, const QPointF &strokeStart);
    void emitPending();
    void addEntity(const KEntityHandle &entity);

    KDocument *m_document;
    ByteReader *m_in = nullptr;
    std::vector<QPointF> m_pending;
    // The two letters of the current command, then its parameter text; grows
    // as long as the command does.
    QByteArray m_command;
    int m_code = 0;
    char m_pendingMnemonic[2] = {0, 0};
    std::array<char, HistorySize> m_history;
    int m_historyStart = 0;
    int m_historyCount = 0;
    // Set by PD, cleared whenever pending points are emitted: bare pairs after
    // it draw (the implicit PD).
    bool m_penDown = false;
    // The plotter's pen: lowered by PD, lifted by PU and IN.
    bool m_penLowered = false;
    // PR: the pairs of PU, PD, PA and PR are offsets from the pen.
    bool m_relative = false;
    // CT1: a chord parameter is the arc's greatest deviation in plotter units.
    bool m_chordDeviation = false;
    char m_labelTerminator = 3;
    QPointF m_position;
    double m_unit = DefaultUnit;
    std::array<QRgb, 256> m_palette;
    bool m_pcl = false;
    bool m_pjl = false;
    int m_pen = 1;
};
