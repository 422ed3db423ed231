/*
 * Stores a band matrix as one vector per diagonal and solves A x = b with it. luDecompose()
 * overwrites the matrix with its factors, after which luSolve() may run for several right-hand
 * sides. solve() does both, so further right-hand sides for the same matrix go to luSolve().
 */
#include "settings/BandMatrix.h"

#include <algorithm>

BandMatrix::BandMatrix(int dim, int upper, int lower)
{
    resize(dim, upper, lower);
}

void BandMatrix::resize(int dim, int upper, int lower)
{
    dim = std::max(dim, 0);
    // Negative counts become 0, so the diagonal band exists even at dimension 0, which dim()
    // relies on.
    m_upper.assign(std::max(upper, 0) + 1, std::vector<double>(dim, 0.0));
    m_lower.assign(std::max(lower, 0) + 1, std::vector<double>(dim, 0.0));
}

double BandMatrix::operator()(int i, int j) const
{
    const int k = j - i;
    if (i < 0 || j < 0 || i >= dim() || j >= dim())
        return 0.0;
    if (k >= 0)
        return k <= upperBands() ? m_upper[k][i] : 0.0;
    return -k <= lowerBands() ? m_lower[-k][i] : 0.0;
}

double &BandMatrix::operator()(int i, int j)
{
    const int k = j - i;
    if (i >= 0 && j >= 0 && i < dim() && j < dim()) {
        if (k >= 0 && k <= upperBands())
            return m_upper[k][i];
        if (k < 0 && -k <= lowerBands())
            return m_lower[-k][i];
    }
    // Reset at each call, so a value written outside the bands is not read back later.
    m_outside = 0.0;
    return m_outside;
}

void BandMatrix::luDecompose()
{
    const int n = dim();
    const int u = upperBands();
    const int l = lowerBands();
    for (int i = 0; i < n; ++i) {
        const double r = 1.0 / (*this)(i, i);
        // Upper band 0 holds the diagonal, so this slot is free; luSolve() scales b with it.
        m_lower[0][i] = r;
        for (int j = std::max(0, i - l); j <= std::min(n - 1, i + u); ++j)
            (*this)(i, j) *= r;
        (*this)(i, i) = 1.0;
    }
    for (int k = 0; k < n; ++k) {
        for (int i = k + 1; i <= std::min(n - 1, k + l); ++i) {
            // The factor is kept where the eliminated element stood, for the forward pass of
            // luSolve().
            const double f = -(*this)(i, k) / (*this)(k, k);
            (*this)(i, k) = -f;
            for (int j = k + 1; j <= std::min(n - 1, k + u); ++j)
                (*this)(i, j) += f * (*this)(k, j);
        }
    }
}

std::vector<double> BandMatrix::luSolve(const std::vector<double> &b) const
{
    const int n = dim();
    const int u = upperBands();
    const int l = lowerBands();
    std::vector<double> z(n, 0.0), x(n, 0.0);
    if (int(b.size()) != n)
        return x;
    for (int i = 0; i < n; ++i) {
        double sum = 0.0;
        for (int j = std::max(0, i - l); j < i; ++j)
            sum += (*this)(i, j) * z[j];
        // With rows (2 1) and (1 2) and b = (3, 3), z becomes (1.5, 0.75) and x becomes (1, 1).
        z[i] = b[i] * m_lower[0][i] - sum;
    }
    for (int i = n - 1; i >= 0; --i) {
        double sum = 0.0;
        for (int j = i + 1; j <= std::min(n - 1, i + u); ++j)
            sum += (*this)(i, j) * x[j];
        x[i] = (z[i] - sum) / (*this)(i, i);
    }
    return x;
}

std::vector<double> BandMatrix::solve(const std::vector<double> &b)
{
    luDecompose();
    return luSolve(b);
}
