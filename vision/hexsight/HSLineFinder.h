/*
 * Holds the settings, the tool placement and the results of one edge search. A caller binds a
 * database, names the input image and view, sizes and places the tool, calls Execute and then
 * reads the outcome through const getters. Pictures, scenes and views are kept as names and the
 * database as a handle number, so this object owns none of them. The tool position is the one
 * setting whose getters change their source: a flag decides whether they answer the requested
 * centre or the one placed by a run.
 */
#pragma once

#include "vision/hexsight/HSPoint.h"

#include <QString>
#include <QStringList>

#include <cmath>

// The kit's line finder: a straight edge inside a tool rectangle, placed in
// picture pixels or relative to a located instance (see the kit's README).
class HSLineFinder
{
public:
    HSLineFinder();

    // Binds to the database of that handle; an unknown one leaves it unbound.
    void SetDatabase(int handle, int reserved = 0);
    // Answers 0 as long as no database has been bound.
    int GetDatabase() const { return m_database; }

    // Stores the name alone. The setter looks nothing up, so a name that matches no image gives no
    // sign here.
    void SetInputImage(const QString &value) { m_inputImage = value; }
    QString GetInputImage() const { return m_inputImage; }
    void SetInputView(const QString &value) { m_inputView = value; }
    QString GetInputView() const { return m_inputView; }
    void SetInputGreyScaleImage(const QString &value) { m_inputGreyScaleImage = value; }
    QString GetInputGreyScaleImage() const { return m_inputGreyScaleImage; }
    void SetInputGreyScaleView(const QString &value) { m_inputGreyScaleView = value; }
    QString GetInputGreyScaleView() const { return m_inputGreyScaleView; }
    void SetInputModelScene(const QString &value) { m_inputModelScene = value; }
    QString GetInputModelScene() const { return m_inputModelScene; }
    void SetInputModelView(const QString &value) { m_inputModelView = value; }
    QString GetInputModelView() const { return m_inputModelView; }
    void SetInputInstanceScene(const QString &value) { m_inputInstanceScene = value; }
    QString GetInputInstanceScene() const { return m_inputInstanceScene; }
    void SetInputInstanceView(const QString &value) { m_inputInstanceView = value; }
    QString GetInputInstanceView() const { return m_inputInstanceView; }
    void SetOutputEntity(const QString &value) { m_outputEntity = value; }
    QString GetOutputEntity() const { return m_outputEntity; }
    void SetOutputEntityView(const QString &value) { m_outputEntityView = value; }
    QString GetOutputEntityView() const { return m_outputEntityView; }
    void SetOutputEntityEnabled(bool value) { m_outputEntityEnabled = value; }
    bool GetOutputEntityEnabled() const { return m_outputEntityEnabled; }
    void SetModelTransformEnabled(bool value) { m_modelTransformEnabled = value; }
    bool GetModelTransformEnabled() const { return m_modelTransformEnabled; }
    void SetInstanceSelectionEnabled(bool value) { m_instanceSelectionEnabled = value; }
    bool GetInstanceSelectionEnabled() const { return m_instanceSelectionEnabled; }
    // Kept exactly as given, with no range check, and so are the orientation unit and the
    // coordinate system below.
    void SetUnitsLength(int value) { m_unitsLength = value; }
    int GetUnitsLength() const { return m_unitsLength; }
    void SetUnitsOrientation(int value) { m_unitsOrientation = value; }
    int GetUnitsOrientation() const { return m_unitsOrientation; }
    void SetCoordinateSystem(int value) { m_coordinateSystem = value; }
    int GetCoordinateSystem() const { return m_coordinateSystem; }
    void SetSubsamplingLevel(int value);
    int GetSubsamplingLevel() const { return m_subsamplingLevel; }
    // NaN and infinities are dropped silently and the former value stays, so a caller who must
    // know whether a value was taken has to read it back. The range is not limited: 150 is stored
    // as 150.
    void SetMinimumLinePercentage(double value) { if (std::isfinite(value)) m_minimumLinePercentage = value; }
    double GetMinimumLinePercentage() const { return m_minimumLinePercentage; }
    void SetMaximumAngleDeviation(double value) { if (std::isfinite(value)) m_maximumAngleDeviation = value; }
    double GetMaximumAngleDeviation() const { return m_maximumAngleDeviation; }
    void SetUseDefaultConformityTolerance(bool value) { m_useDefaultConformityTolerance = value; }
    bool GetUseDefaultConformityTolerance() const { return m_useDefaultConformityTolerance; }
    void SetPolarityMode(int value);
    int GetPolarityMode() const { return m_polarityMode; }
    void SetSearchMode(int value);
    int GetSearchMode() const { return m_searchMode; }
    void SetContrastThresholdMode(int value);
    int GetContrastThresholdMode() const { return m_contrastThresholdMode; }
    void SetToolWidth(double value);
    double GetToolWidth() const { return m_toolWidth; }
    void SetToolHeight(double value);
    double GetToolHeight() const { return m_toolHeight; }
    // The same finite check as above. The angle is not wrapped, so 370 reads back as 370 and not
    // as 10.
    void SetToolRotation(double value) { if (std::isfinite(value)) m_toolRotation = value; }
    double GetToolRotation() const { return m_toolRotation; }
    void SetToolGuidelineOffset(double value) { if (std::isfinite(value)) m_toolGuidelineOffset = value; }
    double GetToolGuidelineOffset() const { return m_toolGuidelineOffset; }
    // The tool's centre: picture pixels, or with the model transform an
    // offset from the instance's origin with y up. After Execute the getters
    // answer the placed centre in picture pixels until the next setter call.
    void SetToolPositionX(double value);
    void SetToolPositionY(double value);
    // The answer depends on when it is asked. With a requested X of 40 and a run that places the
    // centre at 212, this gives 40 before the run and 212 after it. Code that reads the position,
    // shifts it and sets it again must therefore know which of the two frames it has read.
    double GetToolPositionX() const { return m_placed ? m_placedX : m_toolPositionX; }
    double GetToolPositionY() const { return m_placed ? m_placedY : m_toolPositionY; }

    // One search; the elapsed milliseconds.
    float Execute();
    // False until a run sets it. Check it before using the line and quality getters, because their
    // zero defaults look like ordinary numbers.
    bool GetFound() const { return m_found; }
    HSPoint GetOutputLineStart() const { return m_start; }
    HSPoint GetOutputLineEnd() const { return m_end; }
    double GetFitQuality() const { return m_fitQuality; }
    double GetMatchQuality() const { return m_matchQuality; }
    double GetAverageContrast() const { return m_averageContrast; }
    double GetOutputLineAngle() const { return m_lineAngle; }
    int GetMessageCount() const { return m_messages.size(); }
    // QStringList::value answers a null string for an index outside 0 to GetMessageCount() - 1, so
    // a wrong index does no harm.
    QString GetMessageDescription(int index) const { return m_messages.value(index); }

private:
    void fail(const QString &message);

    int m_database = 0;
    QString m_inputImage;
    QString m_inputView;
    QString m_inputGreyScaleImage;
    QString m_inputGreyScaleView;
    QString m_inputModelScene;
    QString m_inputModelView;
    QString m_inputInstanceScene;
    QString m_inputInstanceView;
    QString m_outputEntity;
    QString m_outputEntityView;
    bool m_outputEntityEnabled = false;
    bool m_modelTransformEnabled = false;
    bool m_instanceSelectionEnabled = false;
    int m_unitsLength = 2;
    int m_unitsOrientation = 1;
    int m_coordinateSystem = 1;
    int m_subsamplingLevel = 1;
    // A percentage, so the default stands for one half.
    double m_minimumLinePercentage = 50;
    double m_maximumAngleDeviation = 5;
    bool m_useDefaultConformityTolerance = true;
    int m_polarityMode = 0;
    int m_searchMode = 0;
    int m_contrastThresholdMode = 1;
    // Width and height start at zero: the tool rectangle has no area until both setters have been
    // called.
    double m_toolWidth = 0;
    double m_toolHeight = 0;
    double m_toolRotation = 0;
    double m_toolGuidelineOffset = 0;
    double m_toolPositionX = 0;
    double m_toolPositionY = 0;

    // Selects the source for the position getters. The placed centre has its own fields, so the
    // requested centre, which may be an offset from an instance, need not be overwritten by
    // picture pixels.
    bool m_placed = false;
    double m_placedX = 0, m_placedY = 0;
    bool m_found = false;
    HSPoint m_start, m_end;
    // Plain zeros before the first run, readable at any time but meaningful only along with
    // m_found.
    double m_fitQuality = 0, m_matchQuality = 0, m_averageContrast = 0, m_lineAngle = 0;
    QStringList m_messages;
};
