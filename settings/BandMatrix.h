#pragma once

#include <vector>

// Square band matrix with u bands above and l below the diagonal, solved by an
// LU decomposition without pivoting after scaling every row by its diagonal.
// Upper band k holds A(i, i+k) at index i, lower band k holds A(i, i-k);
// lower band 0 keeps the reciprocals of the diagonal saved by the decomposition.
class BandMatrix
{
public:
    BandMatrix() = default;
    BandMatrix(int dim, int upper, int lower);

    void resize(int dim, int upper, int lower);
    int dim() const { return m_upper.empty() ? 0 : int(m_upper[0].size()); }
    int upperBands() const { return int(m_upper.size()) - 1; }
    int lowerBands() const { return int(m_lower.size()) - 1; }

    // Elements outside the bands read as 0; writing them is ignored.
    double operator()(int i, int j) const;
    double &operator()(int i, int j);
    double savedDiag(int i) const { return m_lower[0][i]; }

    // Scales the rows and decomposes in place.
    void luDecompose();
    // After luDecompose: solves A x = b.
    std::vector<double> luSolve(const std::vector<double> &b) const;
    std::vector<double> solve(const std::vector<double> &b);

private:
    std::vector<std::vector<double>> m_upper;
    std::vector<std::vector<double>> m_lower;
    double m_outside = 0.0;
};
