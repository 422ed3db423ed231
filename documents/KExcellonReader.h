#pragma once

#include "documents/KDrillData.h"
#include "documents/KDrillFormat.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// The state of reading one Excellon NC drill file: tools, holes and G85 slots,
// with pattern repeats (M25, M01, M02) expanded. Routing and canned cycles
// other than the slot are not interpreted; routed paths read as rows of holes.
class KExcellonReader
{
public:
    // Paths kept at most by default; the repeats of a malformed file stop there.
    static constexpr int DefaultPathLimit = 1000000;

    KExcellonReader();

    int pathLimit() const { return m_pathLimit; }
    void setPathLimit(int limit) { m_pathLimit = limit; }

    // The unit and coordinate digits of the board's Gerber layers (zeros
    // unused): they stand in for what the drill file does not state.
    void setBoardFormat(const KDrillFormat &format);
    // What the last reading had to assume, one translated line each: units,
    // zero suppression and digits that the file does not state are taken from
    // its digit counts, its tool sizes and the board's layers.
    const QStringList &assumptions() const { return m_assumptions; }

    // Reads the file into target (its tools emptied first). When formatGiven
    // is set, format replaces the defaults and unit lines keep it. False only
    // when the file cannot be opened.
    bool read(KDrillData *target, const QString &path, bool formatGiven, const KDrillFormat &format);
    // The same over the file's content.
    void readContent(KDrillData *target, const QByteArray &content, bool formatGiven, const KDrillFormat &format);

private:
    enum LineKind { Nothing = 0, Coordinates = 1, MCode = 2, UnitsLine = 3, ToolDefinition = 4, ToolSelection = 5 };

    struct Line
    {
        int kind = Nothing;
        int code = 0; // M code or tool number
        KDrillTool tool;
        double x = 0, y = 0;
        int g = 0;
        double x2 = 0, y2 = 0;
        bool xGiven = false, yGiven = false, gPresent = false, x2Given = false, y2Given = false;
    };

    bool parseLine(const char *s, int n, Line *line);
    void planFormat(const QByteArray &content);
    void parseUnits(const char *s, int n, int from, int units);
    void setUnits(int units);
    bool coordinate(const char *s, int n, int *pos, double *value) const;
    void carryOut(const Line &line);
    bool appendPath(const KTrace &path); // false once the limit is reached

    KDrillData *m_data = nullptr;
    int m_units = KDrillFormat::Metric;
    int m_zeros = KDrillFormat::LeadingZerosPresent;
    int m_intDigits = 3;
    int m_decDigits = 3;
    int m_tool = 1;
    bool m_formatGiven = false;
    bool m_recording = false;
    QVector<KTrace> m_pattern;
    double m_patternX = 0, m_patternY = 0;
    double m_lastX = 0, m_lastY = 0;
    int m_pathLimit = DefaultPathLimit;
    bool m_limitReported = false;
    bool m_hasBoardFormat = false;
    KDrillFormat m_boardFormat;
    // Digits the file states or the reading settled on for m_planUnits; unit
    // lines of other units take the defaults of theirs.
    bool m_planDigits = false;
    int m_planUnits = KDrillFormat::Metric;
    int m_planInt = 3, m_planDec = 3;
    QStringList m_assumptions;
};
