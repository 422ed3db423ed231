#pragma once

#include "documents/KGerberData.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>

// The reading state of one Gerber RS-274X file. It fills a KGerberData with the
// file's apertures and, per image and layer, the traces drawn, moved to and
// flashed. Aperture macros, polarity, step and repeat, attributes and region
// filling are passed over; region outlines arrive as ordinary traces.
class KGerberParser
{
public:
    // Zero suppression of the FS parameter. Not the Excellon letters: there
    // "L" means leading zeros present.
    enum ZeroSuppression : char {
        LeadingZerosOmitted = 'L',
        TrailingZerosOmitted = 'T',
        DecimalNotation = 'D', // read like LeadingZerosOmitted
    };
    enum Notation : char { Absolute = 'A', Incremental = 'I' };
    enum Interpolation { NoInterpolation = 0, Linear = 1, ClockwiseArc = 2, CounterClockwiseArc = 3 };
    enum Operation { NoOperation = 0, Draw = 1, Move = 2, Flash = 3 };

    KGerberParser();

    // Reads the file into target (an image "unknown" with a layer "unknown" is
    // appended first). True when the whole file was read; false when it cannot
    // be opened or a fatal error stopped the reading.
    bool read(KGerberData *target, const QString &path);
    // The same over the file's content.
    bool readContent(KGerberData *target, const QByteArray &content);

    // The modal state, as the reading left it.
    int interpolation() const { return m_interpolation; }
    int operation() const { return m_operation; }
    int currentAperture() const { return m_aperture; }
    bool singleQuadrant() const { return m_singleQuadrant; }
    double lastX() const { return m_lastX; }
    double lastY() const { return m_lastY; }
    double unitFactor() const { return m_unit; }
    bool error() const { return m_error; }
    // What the file left unsaid and the reading took as the older practice
    // has it (inch without MO, single quadrant before G74 or G75): one
    // translated line each, in the order they first mattered.
    const QStringList &assumptions() const { return m_assumptions; }

private:
    enum Axis { XAxis = 0, YAxis = 1 };
    enum CommandKind { Coordinates = 0, GCommand = 1, MCommand = 2, OtherWord = 3 };

    struct Command
    {
        int kind = Coordinates;
        int code = 0; // the first G or M number
        QVarLengthArray<int, 4> gCodes; // every G code, in order, mirroring applied
        int operation = 0; // the D number, 0 when none
        double x = 0, y = 0, i = 0, j = 0;
        bool xGiven = false, yGiven = false;
        bool used = false; // anything was written
    };

    void setUp(KGerberData *target);
    bool parseContent(const QByteArray &content);
    void addLine(const char *line, int n);
    bool parseStatement(const char *s, int n);
    // Returns the characters used, 0 for an aperture macro, -1 on a fatal error.
    int parseParameter(const char *s, int n);
    int parseApertureDefinition(const char *s, int n);
    int parseFormat(const char *s, int n);
    int parseMirror(const char *s, int n);
    int parseOffsetOrScale(const char *s, int n, double *a, double *b);
    double coordinate(const char *s, int n, int *pos, Axis axis, bool withOffset);
    void unitUsed();
    void assume(bool *noted, const char *text);

    bool execute(Command &command);
    bool makeStep(int operation, int mode, const Command &command);
    bool arcCentre(const Command &command, int mode, double *cx, double *cy) const;
    KGerberLayer &currentLayer();

    KGerberData *m_data = nullptr;

    char m_zeros = LeadingZerosOmitted;
    char m_notation = Absolute;
    int m_intDigits[2] = {0, 0};
    int m_decDigits[2] = {0, 0};
    int m_nDigits = 0, m_gDigits = 0, m_dDigits = 0, m_mDigits = 0; // kept, not used
    double m_offset[2] = {0, 0};
    double m_scale[2] = {1, 1};
    // Files without MO are inch, as RS-274X had it before MO was required.
    double m_unit = 25.4;
    bool m_unitStated = false;
    bool m_unitNoted = false;
    bool m_mirror[2] = {false, false};
    bool m_error = false;
    bool m_inBlock = false;
    bool m_inMacro = false; // an AM body is being passed over up to its "%"
    QByteArray m_statement;
    double m_lastX = 0, m_lastY = 0;

    int m_interpolation = NoInterpolation;
    int m_operation = NoOperation;
    int m_aperture = 0;
    // Single quadrant until G75, as the older files write their arcs.
    bool m_singleQuadrant = true;
    bool m_quadrantStated = false;
    bool m_quadrantNoted = false;
    QStringList m_assumptions;
};
