/*
 * Manages and reads the single malloc block behind a DeBoorNet handle, a DeBoorNetBlock header
 * followed by its doubles. allocateNet() makes an unfilled block, copy and move replace what the
 * target held, and the getters read the header or point into the block. To the getters a null
 * handle and a null pImpl are both an empty net, answered with 0 or null. The handle has no
 * destructor, so a block lives until deBoorNetFree, or until a copy or move onto its handle.
 */
#include "geometry/DeBoorNet.h"

#include "geometry/BSplineInternal.h"

#include <cstdlib>
#include <cstring>

using namespace bspline_detail;

namespace bspline_detail {

int allocateNet(size_t points, size_t dimension, DeBoorNet *out, BSplineStatus *status)
{
    size_t values = 0;
    size_t bytes = 0;
    // Each size step is checked for wrap-around, since a wrapped total would allocate less than
    // capacity promises.
    if (!multiply(points, dimension, &values) || !multiply(values, sizeof(double), &bytes)
        || bytes > SIZE_MAX - sizeof(DeBoorNetBlock)) {
        return report(status, BSplineError::OutOfMemory, "out of memory");
    }
    auto *block = static_cast<DeBoorNetBlock *>(std::malloc(sizeof(DeBoorNetBlock) + bytes));
    if (!block)
        return report(status, BSplineError::OutOfMemory, "out of memory");
    block->u = 0.0;
    block->k = 0;
    block->s = 0;
    block->h = 0;
    block->dimension = dimension;
    // The doubles stay uninitialised, and numPoints 0 keeps the length getters from reporting
    // them.
    block->numPoints = 0;
    block->capacity = points;
    // The old block goes only once the new one exists, so a failed allocation leaves out as it
    // was.
    deBoorNetFree(out);
    out->pImpl = block;
    return success(status);
}

} // namespace bspline_detail

DeBoorNet deBoorNetInit()
{
    return DeBoorNet();
}

void deBoorNetFree(DeBoorNet *net)
{
    if (!net)
        return;
    std::free(net->pImpl);
    net->pImpl = nullptr;
}

int deBoorNetCopy(const DeBoorNet *source, DeBoorNet *out, BSplineStatus *status)
{
    if (!out)
        return success(status);
    if (source == out)
        return success(status);
    if (!source || !source->pImpl) {
        deBoorNetFree(out);
        return success(status);
    }
    const DeBoorNetBlock *from = source->pImpl;
    DeBoorNet copy;
    // Reserves the source's full capacity, though only the points in use are copied below.
    const int rc = allocateNet(size_t(from->capacity), size_t(from->dimension), &copy, status);
    if (rc != BSplineError::Success) {
        deBoorNetFree(out);
        return rc;
    }
    // Six points of dimension 2 copy the header plus 96 bytes where a double has 8.
    std::memcpy(copy.pImpl, from,
                sizeof(DeBoorNetBlock) + size_t(from->numPoints * from->dimension) * sizeof(double));
    deBoorNetFree(out);
    out->pImpl = copy.pImpl;
    return success(status);
}

void deBoorNetMove(DeBoorNet *source, DeBoorNet *out)
{
    // A self-move has to stop here, or the block would be freed and its pointer lost.
    if (!source || !out || source == out)
        return;
    deBoorNetFree(out);
    out->pImpl = source->pImpl;
    source->pImpl = nullptr;
}

double deBoorNetKnot(const DeBoorNet *net)
{
    return net && net->pImpl ? net->pImpl->u : 0.0;
}

size_t deBoorNetIndex(const DeBoorNet *net)
{
    return net && net->pImpl ? size_t(net->pImpl->k) : 0;
}

size_t deBoorNetMultiplicity(const DeBoorNet *net)
{
    return net && net->pImpl ? size_t(net->pImpl->s) : 0;
}

size_t deBoorNetNumInsertions(const DeBoorNet *net)
{
    return net && net->pImpl ? size_t(net->pImpl->h) : 0;
}

size_t deBoorNetDimension(const DeBoorNet *net)
{
    return net && net->pImpl ? size_t(net->pImpl->dimension) : 0;
}

size_t deBoorNetNumPoints(const DeBoorNet *net)
{
    return net && net->pImpl ? size_t(net->pImpl->numPoints) : 0;
}

size_t deBoorNetNumResults(const DeBoorNet *net)
{
    // A block without points has no result yet, so numPoints is tested before numResults() is
    // asked.
    return net && net->pImpl && net->pImpl->numPoints > 0 ? net->pImpl->numResults() : 0;
}

size_t deBoorNetLenPoints(const DeBoorNet *net)
{
    return deBoorNetNumPoints(net) * deBoorNetDimension(net);
}

size_t deBoorNetLenResult(const DeBoorNet *net)
{
    return deBoorNetNumResults(net) * deBoorNetDimension(net);
}

size_t deBoorNetSizePoints(const DeBoorNet *net)
{
    return deBoorNetLenPoints(net) * sizeof(double);
}

size_t deBoorNetSizeResult(const DeBoorNet *net)
{
    return deBoorNetLenResult(net) * sizeof(double);
}

int deBoorNetPoints(const DeBoorNet *net, double **points, BSplineStatus *status)
{
    return copyArray(deBoorNetPointsPtr(net), deBoorNetLenPoints(net), points, status);
}

int deBoorNetResult(const DeBoorNet *net, double **result, BSplineStatus *status)
{
    return copyArray(deBoorNetResultPtr(net), deBoorNetLenResult(net), result, status);
}

const double *deBoorNetPointsPtr(const DeBoorNet *net)
{
    return net && net->pImpl ? net->pImpl->points() : nullptr;
}

const double *deBoorNetResultPtr(const DeBoorNet *net)
{
    return net && net->pImpl && net->pImpl->numPoints > 0 ? net->pImpl->result() : nullptr;
}
