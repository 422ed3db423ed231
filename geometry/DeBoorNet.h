#pragma once

// The de Boor net of one B-spline evaluation: the parameter, its knot span and
// multiplicity, and every point of the net level by level. The result is the
// last point, or both points when the net holds exactly two (left and right
// limit at an inner knot of full multiplicity). The caller owns the net and
// releases it with deBoorNetFree.

#include "geometry/BSplineStatus.h"

#include <cstddef>

struct DeBoorNetBlock;

struct DeBoorNet
{
    DeBoorNetBlock *pImpl = nullptr;
};

DeBoorNet deBoorNetInit();
void deBoorNetFree(DeBoorNet *net);
// Deep copy; the old block of `out` is released. Nothing happens when both are one handle.
int deBoorNetCopy(const DeBoorNet *source, DeBoorNet *out, BSplineStatus *status);
// Hands the block over to `out` (its old block is released) and empties `source`.
void deBoorNetMove(DeBoorNet *source, DeBoorNet *out);

double deBoorNetKnot(const DeBoorNet *net);          // u
size_t deBoorNetIndex(const DeBoorNet *net);         // k, the knot span
size_t deBoorNetMultiplicity(const DeBoorNet *net);  // s
size_t deBoorNetNumInsertions(const DeBoorNet *net); // h
size_t deBoorNetDimension(const DeBoorNet *net);
size_t deBoorNetNumPoints(const DeBoorNet *net);
size_t deBoorNetNumResults(const DeBoorNet *net);    // 2 when the net holds two points, else 1
size_t deBoorNetLenPoints(const DeBoorNet *net);     // numPoints × dimension
size_t deBoorNetLenResult(const DeBoorNet *net);     // results × dimension
size_t deBoorNetSizePoints(const DeBoorNet *net);    // bytes
size_t deBoorNetSizeResult(const DeBoorNet *net);    // bytes
// Newly allocated copies (release with std::free).
int deBoorNetPoints(const DeBoorNet *net, double **points, BSplineStatus *status);
int deBoorNetResult(const DeBoorNet *net, double **result, BSplineStatus *status);
// Pointers into the net's block (null for an empty net).
const double *deBoorNetPointsPtr(const DeBoorNet *net);
const double *deBoorNetResultPtr(const DeBoorNet *net);
