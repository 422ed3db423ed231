#pragma once

namespace NS_ORV_OFS2 {

// One entry of the error stack: where the failure happened and what it was,
// both zero-terminated.
struct TErrInfo
{
    char szWhere[50];
    char szMsg[1024];
};

} // namespace NS_ORV_OFS2
