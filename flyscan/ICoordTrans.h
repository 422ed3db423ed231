#pragma once

// The coordinate transform a caller lends the flying-scan library: every point
// the run loops send to the scanner passes through it while the user
// transform is enabled. The library sets both outputs to 0 before the call,
// uses them afterwards and ignores the result; it never deletes the object.

namespace NS_ORV_OFS2 {

class ICoordTrans
{
public:
    virtual ~ICoordTrans() = default;
    virtual bool TransPoint(double x, double y, double *outX, double *outY) = 0;

protected:
    ICoordTrans() = default;
    ICoordTrans(const ICoordTrans &) = default;
    ICoordTrans &operator=(const ICoordTrans &) = default;
};

} // namespace NS_ORV_OFS2
