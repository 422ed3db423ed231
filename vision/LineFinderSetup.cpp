/*
 * Loads a line finder with its setup in one call: the caller picks the database, view, minimum
 * line percentage and polarity, and the rest is fixed here. It does not start a search.
 */
#include "vision/LineFinderSetup.h"

#include "vision/hexsight/HSLineFinder.h"

void setUpLineFinder(HSLineFinder &finder, int database, const QString &view, double minimumLinePercentage,
                     int polarityMode)
{
    finder.SetDatabase(database, 0);
    finder.SetInputImage(QStringLiteral("GrayImage"));
    finder.SetInputView(view);
    finder.SetInputGreyScaleImage(QStringLiteral("GrayImage"));
    finder.SetInputGreyScaleView(view);
    finder.SetInputModelScene(QStringLiteral("model"));
    finder.SetInputModelView(QStringLiteral("Model"));
    finder.SetInputInstanceScene(QStringLiteral("Instance Scene"));
    finder.SetInputInstanceView(QStringLiteral("Locator"));
    // Whoever reads the found line back has to ask for this entity and view name.
    finder.SetOutputEntity(QStringLiteral("Line1"));
    finder.SetOutputEntityView(QStringLiteral("Finder"));
    finder.SetOutputEntityEnabled(true);
    finder.SetModelTransformEnabled(true);
    finder.SetInstanceSelectionEnabled(true);
    finder.SetUnitsLength(2);
    finder.SetUnitsOrientation(1);
    finder.SetCoordinateSystem(1);
    // The literal values from here on are constants: the finder settings held by KVisionView are
    // not read, so changing them there does not alter this setup.
    finder.SetSubsamplingLevel(1);
    finder.SetMinimumLinePercentage(minimumLinePercentage);
    finder.SetMaximumAngleDeviation(5);
    finder.SetUseDefaultConformityTolerance(true);
    finder.SetPolarityMode(polarityMode);
    finder.SetSearchMode(1);
    finder.SetContrastThresholdMode(1);
}
