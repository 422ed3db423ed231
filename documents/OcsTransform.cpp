#include "documents/OcsTransform.h"

#include <cmath>

namespace {

void cross(const double a[3], const double b[3], double out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

bool normalize(double v[3])
{
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (!(length > 0) || !std::isfinite(length))
        return false;
    v[0] /= length;
    v[1] /= length;
    v[2] /= length;
    return true;
}

} // namespace

void ocsToWcs(const double p[3], const double n[3], double out[3])
{
    double nz[3] = {n[0], n[1], n[2]};
    if (!normalize(nz)) {
        nz[0] = 0;
        nz[1] = 0;
        nz[2] = 1;
    }
    // The arbitrary-axis algorithm: near the world z axis x comes from world y.
    static const double worldY[3] = {0, 1, 0};
    static const double worldZ[3] = {0, 0, 1};
    const double limit = 1.0 / 64.0;
    double ax[3];
    cross(std::fabs(nz[0]) < limit && std::fabs(nz[1]) < limit ? worldY : worldZ, nz, ax);
    normalize(ax);
    double ay[3];
    cross(nz, ax, ay);
    normalize(ay);
    const double x = p[0], y = p[1], z = p[2];
    for (int i = 0; i < 3; ++i)
        out[i] = x * ax[i] + y * ay[i] + z * nz[i];
}

bool isDownwardExtrusion(const double n[3])
{
    return n[2] < 0 && std::isfinite(n[0]) && std::isfinite(n[1]) && std::isfinite(n[2]);
}
