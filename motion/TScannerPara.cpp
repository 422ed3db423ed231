/*
 * Gives the base record's virtual destructor its one out-of-line definition.
 */
#include "motion/TScannerPara.h"

TScannerPara::~TScannerPara() = default;
