#pragma once

#include <vector>

namespace interp {

// Square band matrix with an in-place LU decomposition without pivoting.
// Element (i, j), k = j - i, lives in m_upper[k][i] (k >= 0) or m_lower[-k][i];
// m_lower[0] keeps the reciprocals of the diagonal saved by luDecompose().
class BandMatrix
{
public:
    BandMatrix() = default;
    BandMatrix(int dim, int nUpper, int nLower);

    void resize(int dim, int nUpper, int nLower);
    int dim() const;
    int numUpper() const { return int(m_upper.size()) - 1; }
    int numLower() const { return int(m_lower.size()) - 1; }

    double &operator()(int i, int j);
    double operator()(int i, int j) const;
    double &savedDiag(int i) { return m_lower[0][i]; }
    double savedDiag(int i) const { return m_lower[0][i]; }

    void luDecompose();
    std::vector<double> lSolve(const std::vector<double> &b) const;
    std::vector<double> rSolve(const std::vector<double> &z) const;
    std::vector<double> luSolve(const std::vector<double> &b, bool isDecomposed = false);

private:
    std::vector<std::vector<double>> m_upper;
    std::vector<std::vector<double>> m_lower;
};

} // namespace interp
