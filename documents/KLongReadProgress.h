#pragma once

#include "common/KSeam.h"

#include <QString>

// The canvas's progress bar as a long read (the DWG conversion, an open and
// the steps that follow it) sees it: the bar with a title, its ratio, and
// whether the operator closed it to cancel.
// The safe answer shows nothing and never cancels.
class KLongReadProgress : public KSeam<KLongReadProgress>
{
public:
    virtual ~KLongReadProgress() = default;

    virtual void begin(const QString &title) { (void)title; }
    // The step shown changes (the bar stays).
    virtual void setTitle(const QString &title) { (void)title; }
    // ratio in [0, 1].
    virtual void setRatio(double ratio) { (void)ratio; }
    // True once the operator closed the bar.
    virtual bool cancelled() const { return false; }
    virtual void end() {}

    static KLongReadProgress &safeAnswer();
};
