#pragma once

// One piece of work of the flying-scan library: a small path of straight and
// circular segments, or a program of its own. The caller builds drills with
// the members defined in this header; the operations the ordering needs stay
// inside the library.

#include "flyscan/CDrillProgram.h"
#include "flyscan/TArcInfo.h"
#include "flyscan/TDrillRect.h"
#include "flyscan/TDrillVertex.h"
#include "flyscan/shared_ptr.h"

#include <cstdint>
#include <deque>

namespace NS_ORV_OFS2 {

class CDrill
{
public:
    // The vertices are shared only within one drill (Reverse changes them in
    // place), so a drill is never copied.
    CDrill() = default;
    CDrill(const CDrill &) = delete;
    CDrill &operator=(const CDrill &) = delete;
    ~CDrill() = default;

    void AddVertex(const double point[2], const TArcInfo &arc)
    {
        shared_ptr<TDrillVertex> vertex(new TDrillVertex{point[0], point[1], arc});
        vertices.push_back(vertex);
        bRectValid = 0;
    }

    // The cached outside rectangle, computed again when force is set or a
    // vertex changed since.
    const TDrillRect &GetOutsideRect(bool force = false);
    bool IsClosed() const;
    int FindNearestVertex(const double point[2]) const;
    void RotateStart(int n);
    void Reverse();
    void ChooseStart(const double point[2]);

    std::deque<shared_ptr<TDrillVertex>> vertices;
    int32_t bUseProgram = 0;
    shared_ptr<CDrillProgram> pProgram;
    TDrillRect rcOutside;
    int32_t bRectValid = 0;
    int32_t nLayer = 0;
    double fDwellTime = 0.5;
    int32_t nDotValue = 100;
};

} // namespace NS_ORV_OFS2
