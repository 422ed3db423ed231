#include "vision/CAutoFocus.h"

CAutoFocus::CAutoFocus(QObject *parent) : QThread(parent) {}

CAutoFocus *CAutoFocus::instance()
{
    static CAutoFocus focus;
    return &focus;
}
