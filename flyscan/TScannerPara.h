#pragma once

// Polymorphic base of the scanner parameter records.

namespace NS_ORV_OFS2 {

class TScannerPara
{
public:
    TScannerPara() = default;
    TScannerPara(const TScannerPara &) = default;
    TScannerPara &operator=(const TScannerPara &) = default;
    virtual ~TScannerPara();
};

} // namespace NS_ORV_OFS2
