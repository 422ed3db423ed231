#pragma once

// A galvo correction grid: a regular grid of ideal positions over the square
// scan field, rows from the top, columns from the left, each with the
// position measured for it. The program keeps one shared table, stores tables
// as small text files ("StdCor.txt", the calibration's results, imported
// files) and turns the table in force of a scan head into the card's
// correction text. Scratch tables are plain instances. Used on the GUI thread
// only.
//
// Table file: a header "fieldSize,calibFactor,rows,cols", then one line
// "index,theoryX,theoryY,actualX,actualY" per point, lines ended by "\n".

#include "motion/GalvoCorPoint.h"

#include <QByteArray>
#include <QString>
#include <QVector>

class CGalvoCorTable
{
public:
    CGalvoCorTable();
    static CGalvoCorTable *instance();

    // Lays rows × cols points at their ideal positions (none when a count is
    // below 1).
    void initGrid(double fieldSize, double calibFactor, int rows, int cols);
    // Reads a table file. False, with the table emptied, for a damaged header
    // or point line; false with the table kept when the file cannot be read.
    bool load(const QString &path);
    bool save(const QString &path);
    // The actual position for an ideal one, bilinear in the grid cell; outside
    // the grid the edge's value. False, outputs untouched, unless the grid is
    // complete and has at least two rows and two columns.
    bool interpolate(double x, double y, double *outX = nullptr, double *outY = nullptr) const;
    // The shared table becomes the 3 × 3 identity grid, saved as "StdCor.txt"
    // in the program folder.
    static bool initStdCorFile(double fieldSize, double calibFactor);
    // Loads head 1's table in force (any other head: head 2's) into the shared
    // table and downloads it to the card for that head number. A failure is
    // written to the daily warning file, shown and logged; nothing is sent
    // from a table that did not load.
    static bool loadCorTableToCard(int head);

    // The card's correction text of this table for a head, lines ended by CR LF.
    QByteArray cardText(int head) const;
    // A path as load and save take it: "\" becomes "/", a bare name lies in
    // the program folder.
    static QString resolvePath(const QString &path);

    // Grid counts that load accepts.
    static constexpr int maxCount = 1000;

    double fieldSize = 0.0; // mm, edge of the square field
    double calibFactor = 0.0; // counts per mm
    int rows = 0;
    int cols = 0;
    QVector<GalvoCorPoint> points;
    QString filePath;

private:
    void clear();
};
