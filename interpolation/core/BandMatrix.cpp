/*
 * Stores a square band matrix by diagonals and solves linear systems with it. luDecompose replaces
 * the elements by their factors, lSolve then runs forwards through the lower factor and rSolve
 * backwards through the upper one. luSolve chains the three; for further right-hand sides with the
 * same matrix pass isDecomposed as true, since a second decomposition would treat the factors as a
 * fresh matrix.
 */
#include "interpolation/core/BandMatrix.h"

#include <algorithm>
#include <cassert>

namespace interp {

BandMatrix::BandMatrix(int dim, int nUpper, int nLower)
{
    resize(dim, nUpper, nLower);
}

// Discards all former contents. The lower part gets one extra row, index 0, for the saved
// reciprocals, so numLower() is its size less one.
void BandMatrix::resize(int dim, int nUpper, int nLower)
{
    assert(dim >= 0 && nUpper >= 0 && nLower >= 0);
    m_upper.assign(size_t(nUpper) + 1, std::vector<double>(size_t(dim), 0.0));
    m_lower.assign(size_t(nLower) + 1, std::vector<double>(size_t(dim), 0.0));
}

int BandMatrix::dim() const
{
    return m_upper.empty() ? 0 : int(m_upper[0].size());
}

// The main diagonal always resolves to m_upper[0]. Elements outside the band have no storage: they
// trip the assert and do not read as zero.
double &BandMatrix::operator()(int i, int j)
{
    const int k = j - i;
    assert(i >= 0 && i < dim() && j >= 0 && j < dim() && -numLower() <= k && k <= numUpper());
    return k >= 0 ? m_upper[k][i] : m_lower[-k][i];
}

double BandMatrix::operator()(int i, int j) const
{
    const int k = j - i;
    assert(i >= 0 && i < dim() && j >= 0 && j < dim() && -numLower() <= k && k <= numUpper());
    return k >= 0 ? m_upper[k][i] : m_lower[-k][i];
}

void BandMatrix::luDecompose()
{
    const int n = dim();
    const int nu = numUpper();
    const int nl = numLower();
    // Scale every row to a unit diagonal, keeping the factor for lSolve().
    for (int i = 0; i < n; ++i) {
        // Needs a nonzero diagonal, and as rows are never exchanged the pivots must stay nonzero
        // during elimination too.
        const double inv = 1.0 / (*this)(i, i);
        savedDiag(i) = inv;
        const int j0 = std::max(0, i - nl);
        const int j1 = std::min(n - 1, i + nu);
        for (int j = j0; j <= j1; ++j)
            (*this)(i, j) *= inv;
        (*this)(i, i) = 1.0;
    }
    for (int k = 0; k < n; ++k) {
        const int i1 = std::min(n - 1, k + nl);
        for (int i = k + 1; i <= i1; ++i) {
            // The multiplier is kept in the slot it clears. Rows (2,1) and (1,3) scale to (1,0.5)
            // and (1/3,1); the multiplier is 1/3 and the last pivot 1 - 1/6 = 5/6.
            const double x = -(*this)(i, k) / (*this)(k, k);
            (*this)(i, k) = -x;
            const int j1 = std::min(n - 1, k + nu);
            for (int j = k + 1; j <= j1; ++j)
                (*this)(i, j) += x * (*this)(k, j);
        }
    }
}

std::vector<double> BandMatrix::lSolve(const std::vector<double> &b) const
{
    const int n = dim();
    const int nl = numLower();
    std::vector<double> z(size_t(n), 0.0);
    for (int i = 0; i < n && i < int(b.size()); ++i) {
        double sum = 0;
        for (int j = std::max(0, i - nl); j < i; ++j)
            sum += (*this)(i, j) * z[j];
        // b gets the same row scaling as the matrix. No division follows, as the lower factor has
        // a unit diagonal. For the rows (2,1), (1,3) and b = (3,4), z is (1.5, 5/6) and rSolve
        // returns (1,1).
        z[i] = b[i] * savedDiag(i) - sum;
    }
    return z;
}

std::vector<double> BandMatrix::rSolve(const std::vector<double> &z) const
{
    const int n = dim();
    const int nu = numUpper();
    std::vector<double> x(size_t(n), 0.0);
    // Each x[i] needs the later ones, hence the descending order; entries beyond a short z stay 0.
    for (int i = std::min(n, int(z.size())) - 1; i >= 0; --i) {
        double sum = 0;
        const int j1 = std::min(n - 1, i + nu);
        for (int j = i + 1; j <= j1; ++j)
            sum += (*this)(i, j) * x[j];
        x[i] = (z[i] - sum) / (*this)(i, i);
    }
    return x;
}

std::vector<double> BandMatrix::luSolve(const std::vector<double> &b, bool isDecomposed)
{
    if (!isDecomposed)
        luDecompose();
    return rSolve(lSolve(b));
}

} // namespace interp
