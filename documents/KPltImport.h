#pragma once

#include "entities/KEntity.h"

#include <QByteArray>
#include <QPointF>
#include <QString>
#include <QtGui/qrgb.h>

#include <array>
#include <vector>

class ByteReader;
class KDocument;

// Reads the pen strokes of an HP-GL/2 plotter file, optionally wrapped in PJL
// and PCL, as point, line and polyline entities. PD, PU, PE, SP and PC are
// carried out; every other mnemonic is recognised so that its text never mixes
// with a neighbour's, and ignored. Plotter units become millimetres by one
// factor (the file's scaling and rotation commands are not applied), and each
// stroke goes on the layer whose colour is the pen's.
class KPltImport
{
public:
    static constexpr int MaxPendingPoints = 16000;
    static constexpr int MaxTokenLength = 500;
    static constexpr int HistorySize = 40;
    static constexpr double DefaultUnit = 0.025; // millimetres per plotter unit

    // Entities go to document; null: to the document manager's current one.
    explicit KPltImport(KDocument *document = nullptr);

    // Reads the file and adds its strokes in file order. False only when it
    // cannot be opened (nothing is added then).
    bool importFile(const QString &path);

    // Group × 100 + place in the group of a two-letter HP-GL/2 mnemonic (upper
    // case only; PD is 206, SP 408), 0 when the pair is none.
    static int mnemonicCode(int first, int second);
    // The highest layer whose default colour is rgb, 0 when none is.
    static int layerOfColor(QRgb rgb);
    // The colour pen takes at the start of every import.
    static QRgb defaultPenColor(int pen);

private:
    enum Code { PD = 206, PE = 207, PU = 209, SP = 408, PC = 703 };

    int next();
    bool readCommand();
    bool readParameters();
    bool readEscape();
    bool skipPjl();
    void addHistory(int c);
    void implicitPenDown();
    void carryOut(const char *params, int length);

    void penDown(const char *params, int length);
    void penUp(const char *params, int length);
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
    bool m_penDown = false;
    QPointF m_position;
    double m_unit = DefaultUnit;
    std::array<QRgb, 256> m_palette;
    bool m_pcl = false;
    bool m_pjl = false;
    int m_pen = 1;
};
