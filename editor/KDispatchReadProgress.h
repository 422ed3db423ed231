#pragma once

#include "documents/KLongReadProgress.h"

// The dispatcher's progress dialog as long reads see it (the DWG conversion):
// closing the dialog cancels the read.
class KDispatchReadProgress : public KLongReadProgress
{
public:
    void begin(const QString &title) override;
    void setTitle(const QString &title) override;
    void setRatio(double ratio) override;
    bool cancelled() const override;
    void end() override;

    // Plugs it into the seam; idempotent.
    static void connectSeams();

private:
    bool m_shown = false;
};
