#pragma once

// Feeding drawings to dxflib. dxflib trusts its input: a line of 1024
// characters or more makes its reader loop for ever, and the vertex, knot and
// point counts of LWPOLYLINE, SPLINE and LEADER records size arrays that it
// allocates and fills at once, so a few bytes can ask for gigabytes. What it
// is given is therefore a guarded copy of the file.

#include <QByteArray>
#include <QString>

class DL_CreationInterface;
class KSkippedRecords;

// The longest line dxflib reads whole (a CR counts).
constexpr int DxflibMaxLineLength = 1023;

// Cuts every line to DxflibMaxLineLength characters and lowers every count of
// an LWPOLYLINE (90), SPLINE (72, 73, 74) or LEADER (76) record to the number
// of vertices, knots, control or fit points the record holds (written over the
// old value, blank-padded). Everything else stays as it is.
// skipped, when given, sees every group on the way.
void guardDxflibInput(QByteArray &content, KSkippedRecords *skipped = nullptr);

// Reads the content, guarded, through dxflib into the receiver, callbacks in
// file order. dxflib's result; false too when it runs out of memory.
bool readDxfContent(QByteArray content, DL_CreationInterface *receiver, KSkippedRecords *skipped = nullptr);

// The same for a file, read through a private memory map (no second copy of
// the whole file; the guard's writes stay in the process). opened tells
// whether the file could be opened; hasSection, when given, whether the text
// holds the word "SECTION".
bool readDxfFile(const QString &path, DL_CreationInterface *receiver, KSkippedRecords *skipped, bool *opened,
                 bool *hasSection = nullptr);
