#pragma once

// Feeding drawings to dxflib. dxflib trusts its input: a line of 1024
// characters or more makes its reader loop for ever, and the vertex, knot and
// point counts of LWPOLYLINE, SPLINE and LEADER records size arrays that it
// allocates and fills at once, so a few bytes can ask for gigabytes. What it
// is given is therefore a guarded copy of the file.

#include <QByteArray>

#include <string>

class DL_CreationInterface;

// The longest line dxflib reads whole (a CR counts).
constexpr int DxflibMaxLineLength = 1023;

// The content with every line cut to DxflibMaxLineLength characters and every
// count of an LWPOLYLINE (90), SPLINE (72, 73, 74) or LEADER (76) record
// lowered to the number of vertices, knots, control or fit points the record
// holds (blank-padded in place). Everything else is copied unchanged.
std::string dxflibInput(const QByteArray &content);

// Reads the content through dxflib into the receiver, callbacks in file order.
// dxflib's result; false too when it runs out of memory.
bool readDxfContent(const QByteArray &content, DL_CreationInterface *receiver);
