#pragma once

#include "vision/hexsight/HSDatabase.h"
#include "vision/hexsight/HSLocator.h"

#include <QImage>

// A kit database with the view "Acquisition" and one image in it, and a
// locator reading that image.
struct HSTestKit
{
    HSDatabase database;
    HSImage *grey;
    HSLocator locator;

    explicit HSTestKit(const QString &imageName = QStringLiteral("GreyImage"))
    {
        grey = database.AddView("Acquisition")->AddImage(imageName);
        locator.SetDatabase(database.GetHandle(), 0);
        locator.SetInputGreyScaleImage(imageName);
        locator.SetInputGreyScaleImageView("Acquisition");
    }

    void show(const QImage &image)
    {
        grey->SetSize(image.width(), image.height());
        grey->SetRawImagePointer(image.constBits(), image.bytesPerLine());
    }

    // A model "model" added and built from an area of the picture.
    HSModel *model(const QImage &image, int left, int top, int right, int bottom, double ox, double oy,
                   int selection = 2, int mode = 1)
    {
        show(image);
        HSModel *m = locator.AddModel("model");
        m->SetBoundingAreaTop(top);
        m->SetBoundingAreaLeft(left);
        m->SetBoundingAreaRight(right);
        m->SetBoundingAreaBottom(bottom);
        m->SetOriginPositionX(float(ox));
        m->SetOriginPositionY(float(oy));
        m->SetAutomaticLevels(true);
        m->SetFeatureSelection(selection);
        m->SetContrastThresholdMode(mode);
        m->Build();
        return m;
    }
};
