/*
 * Gives the base's virtual destructor its single out-of-line definition.
 */
#include "flyscan/TScannerPara.h"

namespace NS_ORV_OFS2 {

TScannerPara::~TScannerPara() = default;

} // namespace NS_ORV_OFS2
