#pragma once

#include "motion/TMCCPara.h"

// The record type the program builds for its card object; no member of its own.
class TTestMccPara : public TMCCPara
{
};
