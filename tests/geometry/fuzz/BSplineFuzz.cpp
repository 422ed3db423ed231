// libFuzzer target: the input bytes script a sequence of kernel calls on two
// records and one net (setters, raw knot writes, evaluation and the operations
// that build new records). Built with clang and -DVARNOK_BUILD_FUZZ=ON, with ASan/UBSan:
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DVARNOK_BUILD_FUZZ=ON
//   cmake --build build-fuzz --target fuzz_bspline
//   build-fuzz/tests/geometry/fuzz/fuzz_bspline -max_total_time=60

#include "geometry/BSplineOperations.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Decodes the input from front to back. Reads past the end yield zeros, so a truncated input still
// gives complete arguments.
class Script
{
public:
    Script(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    bool done() const { return m_pos >= m_size; }
    uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    // Returns 0 to limit - 1; a zero limit consumes no byte and avoids a modulo by zero.
    size_t small(size_t limit) { return limit ? byte() % limit : 0; }
    double real()
    {
        double v = 0;
        uint8_t raw[sizeof v] = {};
        for (uint8_t &b : raw)
            b = byte();
        // half the time a tame value, else any bit pattern (NaN, infinities, huge)
        if (raw[0] & 1) {
            std::memcpy(&v, raw, sizeof v);
            return v;
        }
        // Gives multiples of 1/16 from -8 to 7.9375, for example byte 24 becomes 1.5. So few
        // values make repeated knots and exact hits likely. Eight bytes are consumed on either
        // path.
        return double(int8_t(raw[1])) / 16.0;
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_pos = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Script in(data, size);
    BSpline splines[2];
    DeBoorNet net;
    BSplineStatus status;
    // The cap bounds the time of one input. Records keep their state between steps, so one call's
    // result feeds later ones.
    for (int steps = 0; steps < 64 && !in.done(); ++steps) {
        BSpline *s = &splines[in.small(2)];
        // Picked independently, so it may be the same record as s, which also exercises calls
        // whose source and destination coincide.
        BSpline *other = &splines[in.small(2)];
        BSplineStatus *st = in.byte() & 1 ? &status : nullptr;
        const size_t n = bsplineNumControlPoints(s);
        const size_t numKnots = bsplineNumKnots(s);
        const size_t dim = bsplineDimension(s);
        // The setters get a bare pointer without a length, so the buffer covers the larger of the
        // knots and the coordinates. The extra 8 keep it non-empty for an empty record.
        std::vector<double> values(std::max<size_t>(numKnots, n * dim) + 8);
        for (double &v : values)
            v = in.real();
        // If the input ran out while the values were filled, this reads 0 and the step becomes a
        // bsplineNew with zero arguments.
        switch (in.small(20)) {
        case 0:
            bsplineNew(in.small(24), in.small(5), in.small(8), BSplineKnotLayout(in.small(4)), s, st);
            break;
        case 1:
            bsplineSetKnots(s, values.data(), st);
            break;
        case 2:
            bsplineSetControlPoints(s, values.data(), st);
            break;
        case 3:
            // Indices reach numKnots + 1, so positions past the last knot are tried too.
            bsplineSetKnotAt(s, in.small(numKnots + 2), in.real(), st);
            break;
        case 4:
            bsplineSetDegree(s, in.small(n + 3), st);
            break;
        case 5:
            bsplineSetOrder(s, in.small(n + 3), st);
            break;
        case 6:
            bsplineSetDimension(s, in.small(7), st);
            break;
        case 7:
            // This write bypasses the setters, so unordered or NaN knots can reach later calls.
            // The index must stay in range because the harness itself does the writing.
            if (numKnots)
                bsplineKnotsPtr(s)[in.small(numKnots)] = in.real();
            break;
        case 8:
            bsplineEvalInto(s, in.real(), &net, st);
            break;
        case 9:
            bsplineToBeziers(s, other, st);
            break;
        case 10:
            bsplineDerive(s, in.small(6), in.real(), other, st);
            break;
        case 11: {
            size_t k = 0;
            bsplineInsertKnot(s, in.real(), in.small(6), other, &k, st);
            break;
        }
        case 12: {
            size_t k = 0;
            bsplineSplit(s, in.real(), other, &k, st);
            break;
        }
        case 13: {
            int closed = 0;
            bsplineIsClosed(s, in.real(), &closed, st);
            break;
        }
        case 14: {
            double *points = nullptr;
            size_t count = 0;
            bsplineSample(s, in.small(50), &points, &count, st);
            // Starting from null makes this free harmless when the call stores no array.
            std::free(points);
            break;
        }
        case 15:
            bsplineBisect(s, in.real(), in.real(), in.byte() & 1, in.small(dim + 2), in.byte() & 1,
                          in.small(64), &net, st);
            break;
        case 16:
            // The count is at most a quarter of the buffer and the next argument at most 3, so
            // their product fits: 16 values allow 4 times 3.
            bsplineInterpolateCubic(values.data(), in.small(values.size() / 4 + 1), in.small(4), s, st);
            break;
        case 17:
            // The buffer holds at least 8 values, so the pointer at offset 4 has at least 4 behind
            // it.
            bsplineInterpolateCatmullRom(values.data(), in.small(values.size() / 4 + 1), in.small(4), in.real(),
                                         in.byte() & 1 ? values.data() + 4 : nullptr, nullptr, in.real(), s, st);
            break;
        case 18:
            bsplineTension(s, in.real(), other, st);
            break;
        default:
            bsplineCopy(s, other, st);
            break;
        }
    }
    // The fuzzer runs many inputs in one process, so anything kept here would add up and be
    // reported as a leak.
    bsplineFree(&splines[0]);
    bsplineFree(&splines[1]);
    deBoorNetFree(&net);
    return 0;
}
