/*
 * Passes each captured frame on to the owner with this handler's slot number; the owner is used
 * unchecked, so it must outlive the handler.
 */
#include "vision/CSampleCaptureEventHandler.h"

#include "vision/CDahengGalaxy.h"

CSampleCaptureEventHandler::CSampleCaptureEventHandler(CDahengGalaxy *owner, int slot)
    : m_owner(owner), m_slot(slot)
{
}

CSampleCaptureEventHandler::~CSampleCaptureEventHandler() = default;

void CSampleCaptureEventHandler::DoOnImageCaptured(CImageDataPointer &image, void *)
{
    m_owner->onImageCaptured(m_slot, image);
}
