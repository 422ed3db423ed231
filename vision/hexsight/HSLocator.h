/*
 * Declares the locator's settings, its list of models and the results of its last run. Setters
 * only store values, some of them filtered or clamped, and nothing is searched or published until
 * Execute. The input picture is found by name through the bound database, so binding, naming and
 * at least one model have to come before a useful run. Results stay until the next Execute, even
 * if settings change in between. The locator owns its models, and callers get plain pointers that
 * end with the list.
 */
#pragma once

#include "vision/hexsight/HSModel.h"

#include <QString>

#include <cmath>
#include <memory>
#include <vector>

// Used only as a pointer here, so the declaration is enough.
class HSImage;

// The pattern locator: builds and keeps models of the input picture, saves
// and loads them as model files, and finds their instances in the picture
// (see the kit's README for conventions and the meaning of every setting).
class HSLocator
{
public:
    HSLocator();
    ~HSLocator();
    // Not copyable, because each model is owned by one locator and is constructed with a pointer
    // to it; a copy would need models that point to itself.
    HSLocator(const HSLocator &) = delete;
    HSLocator &operator=(const HSLocator &) = delete;

    // Binds the locator to the database of that handle; an unknown one
    // leaves it unbound.
    void SetDatabase(int handle, int reserved = 0);
    // 0 means unbound, which is also the answer after binding to an unknown handle.
    int GetDatabase() const { return m_database; }

    // The image and view names are resolved when the picture is needed, so they may be set before
    // the image exists.
    void SetInputGreyScaleImage(const QString &value) { m_inputGreyScaleImage = value; }
    QString GetInputGreyScaleImage() const { return m_inputGreyScaleImage; }
    void SetInputGreyScaleImageView(const QString &value) { m_inputGreyScaleImageView = value; }
    QString GetInputGreyScaleImageView() const { return m_inputGreyScaleImageView; }
    void SetMinimumRequiredFeatures(int value);
    int GetMinimumRequiredFeatures() const { return m_minimumRequiredFeatures; }
    // The finite checks on these setters silently keep the old value. They matter because the
    // search passes several of them through std::min, std::max and std::clamp, whose comparisons
    // give no useful answer for NaN.
    void SetToolPositionX(double value) { if (std::isfinite(value)) m_toolPositionX = value; }
    double GetToolPositionX() const { return m_toolPositionX; }
    void SetToolPositionY(double value) { if (std::isfinite(value)) m_toolPositionY = value; }
    double GetToolPositionY() const { return m_toolPositionY; }
    // A negative size is stored and returned as given; the search uses its absolute value, so -80
    // works as 80.
    void SetToolWidth(double value) { if (std::isfinite(value)) m_toolWidth = value; }
    double GetToolWidth() const { return m_toolWidth; }
    void SetToolHeight(double value) { if (std::isfinite(value)) m_toolHeight = value; }
    double GetToolHeight() const { return m_toolHeight; }
    void SetToolRotation(double value) { if (std::isfinite(value)) m_toolRotation = value; }
    double GetToolRotation() const { return m_toolRotation; }
    void SetToolUseEntireImage(bool value) { m_toolUseEntireImage = value; }
    bool GetToolUseEntireImage() const { return m_toolUseEntireImage; }
    // The two limits may be set in either order, and may cross for a while, because the search
    // sorts them when it starts.
    void SetMinimumRotation(double value) { if (std::isfinite(value)) m_minimumRotation = value; }
    double GetMinimumRotation() const { return m_minimumRotation; }
    void SetMaximumRotation(double value) { if (std::isfinite(value)) m_maximumRotation = value; }
    double GetMaximumRotation() const { return m_maximumRotation; }
    // While on, the nominal angle replaces both limits, which keep their values and count again
    // once it is off.
    void SetNominalRotationEnabled(bool value) { m_nominalRotationEnabled = value; }
    bool GetNominalRotationEnabled() const { return m_nominalRotationEnabled; }
    void SetNominalRotation(double value) { if (std::isfinite(value)) m_nominalRotation = value; }
    double GetNominalRotation() const { return m_nominalRotation; }
    void SetMinimumScaleFactor(double value) { if (std::isfinite(value)) m_minimumScaleFactor = value; }
    double GetMinimumScaleFactor() const { return m_minimumScaleFactor; }
    void SetMaximumScaleFactor(double value) { if (std::isfinite(value)) m_maximumScaleFactor = value; }
    double GetMaximumScaleFactor() const { return m_maximumScaleFactor; }
    // Works for the scale as the nominal rotation does for the angle.
    void SetNominalScaleFactorEnabled(bool value) { m_nominalScaleFactorEnabled = value; }
    bool GetNominalScaleFactorEnabled() const { return m_nominalScaleFactorEnabled; }
    void SetNominalScaleFactor(double value) { if (std::isfinite(value)) m_nominalScaleFactor = value; }
    double GetNominalScaleFactor() const { return m_nominalScaleFactor; }
    void SetModelBasedMinimumRotation(double value) { if (std::isfinite(value)) m_modelBasedMinimumRotation = value; }
    double GetModelBasedMinimumRotation() const { return m_modelBasedMinimumRotation; }
    void SetModelBasedMaximumRotation(double value) { if (std::isfinite(value)) m_modelBasedMaximumRotation = value; }
    double GetModelBasedMaximumRotation() const { return m_modelBasedMaximumRotation; }
    void SetModelBasedMinimumScaleFactor(double value) { if (std::isfinite(value)) m_modelBasedMinimumScaleFactor = value; }
    double GetModelBasedMinimumScaleFactor() const { return m_modelBasedMinimumScaleFactor; }
    void SetModelBasedMaximumScaleFactor(double value) { if (std::isfinite(value)) m_modelBasedMaximumScaleFactor = value; }
    double GetModelBasedMaximumScaleFactor() const { return m_modelBasedMaximumScaleFactor; }
    // Values other than 0 to 3 leave the setting unchanged.
    void SetContrastPolarity(int value);
    int GetContrastPolarity() const { return m_contrastPolarity; }
    // In percent and not limited here: 130 reads back as 130, though the search treats it as 100.
    void SetMinimumModelPercentage(double value) { if (std::isfinite(value)) m_minimumModelPercentage = value; }
    double GetMinimumModelPercentage() const { return m_minimumModelPercentage; }
    void SetUseDefaultConformityTolerance(bool value) { m_useDefaultConformityTolerance = value; }
    bool GetUseDefaultConformityTolerance() const { return m_useDefaultConformityTolerance; }
    // Has an effect only when the default tolerance is switched off; otherwise the search uses
    // 1.5.
    void SetConformityTolerance(double value) { if (std::isfinite(value)) m_conformityTolerance = value; }
    double GetConformityTolerance() const { return m_conformityTolerance; }
    void SetConformityToleranceRangeEnabled(bool value) { m_conformityToleranceRangeEnabled = value; }
    bool GetConformityToleranceRangeEnabled() const { return m_conformityToleranceRangeEnabled; }
    // This level and the recognition level are clamped to 0 to 10, so the getter may answer
    // something other than what was set.
    void SetPositioningLevel(int value);
    int GetPositioningLevel() const { return m_positioningLevel; }
    void SetRecognitionLevel(int value);
    int GetRecognitionLevel() const { return m_recognitionLevel; }
    // The count below applies only while this is on, and it limits the whole result, not each
    // model's share.
    void SetMaximumInstanceCountEnabled(bool value) { m_maximumInstanceCountEnabled = value; }
    bool GetMaximumInstanceCountEnabled() const { return m_maximumInstanceCountEnabled; }
    void SetMaximumInstanceCount(int value);
    int GetMaximumInstanceCount() const { return m_maximumInstanceCount; }
    // When on, instances of one model closer than half its scaled smaller side are reduced to the
    // best one.
    void SetModelDisambiguationEnabled(bool value) { m_modelDisambiguationEnabled = value; }
    bool GetModelDisambiguationEnabled() const { return m_modelDisambiguationEnabled; }
    void SetTimeoutEnabled(bool value) { m_timeoutEnabled = value; }
    bool GetTimeoutEnabled() const { return m_timeoutEnabled; }
    // In milliseconds, and used only when the timeout is enabled.
    void SetTimeout(double value) { if (std::isfinite(value)) m_timeout = value; }
    double GetTimeout() const { return m_timeout; }
    void SetSearchBasedOnOutlineLevelOnly(bool value) { m_searchBasedOnOutlineLevelOnly = value; }
    bool GetSearchBasedOnOutlineLevelOnly() const { return m_searchBasedOnOutlineLevelOnly; }
    void SetUnitsLength(int value) { m_unitsLength = value; }
    int GetUnitsLength() const { return m_unitsLength; }
    void SetUnitsOrientation(int value) { m_unitsOrientation = value; }
    int GetUnitsOrientation() const { return m_unitsOrientation; }
    void SetCoordinateSystem(int value) { m_coordinateSystem = value; }
    int GetCoordinateSystem() const { return m_coordinateSystem; }
    // Takes effect at the next Execute, which hands every model's edge paths to a scene named
    // after the model.
    void SetOutputModelEnabled(bool value) { m_outputModelEnabled = value; }
    bool GetOutputModelEnabled() const { return m_outputModelEnabled; }
    void SetOutputModelView(const QString &value) { m_outputModelView = value; }
    QString GetOutputModelView() const { return m_outputModelView; }
    // When on, each Execute also replaces the scene's poses after a run that found nothing, so the
    // scene follows the latest result.
    void SetOutputInstanceSceneEnabled(bool value) { m_outputInstanceSceneEnabled = value; }
    bool GetOutputInstanceSceneEnabled() const { return m_outputInstanceSceneEnabled; }
    void SetOutputInstanceSceneView(const QString &value) { m_outputInstanceSceneView = value; }
    QString GetOutputInstanceSceneView() const { return m_outputInstanceSceneView; }
    void SetOutputInstanceScene(const QString &value) { m_outputInstanceScene = value; }
    QString GetOutputInstanceScene() const { return m_outputInstanceScene; }

    // Ends the life of all models; pointers to them become invalid.
    void NewModelDatabase();
    // Appends a model; several of one name may exist, the first is found.
    HSModel *AddModel(const QString &name);
    // Answers -1 when no model has that name.
    int GetModelIndex(const QString &name) const;
    // Never null: an index outside the list answers a shared inert model, so compare with
    // GetModelCount to tell a real one.
    HSModel *GetModel(int index);
    int GetModelCount() const { return int(m_models.size()); }
    // False for an empty path, for an existing file when overwrite is off, and when writing fails.
    bool SaveModelDatabase(const QString &path, bool overwrite);
    // Takes the name in the platform's file name encoding, which QFile::decodeName converts. A
    // null path answers false.
    bool SaveModelDatabase(const char *path, bool overwrite);
    // Replaces the models by the file's; false, changing nothing, when it
    // does not read.
    bool LoadModelDatabase(const QString &path);
    bool LoadModelDatabase(const char *path);

    // Searches every model in the input picture; the elapsed milliseconds.
    float Execute();
    int GetInstanceCount() const { return int(m_instances.size()); }
    // Instances are ordered by falling match quality over all models, so index 0 is the best match
    // of the run.
    double GetInstanceTranslationX(int index) const;
    double GetInstanceTranslationY(int index) const;
    double GetInstanceRotation(int index) const;
    double GetInstanceScaleFactor(int index) const;
    double GetInstanceMatchQuality(int index) const;
    int GetInstanceModelIndex(int index) const;
    int GetInstanceReferencePointCount(int index) const;
    // An absolute position in the picture, already scaled, turned and shifted with the instance.
    double GetInstanceReferencePointPositionX(int index, int point) const;
    double GetInstanceReferencePointPositionY(int index, int point) const;

    // Kit side: the named input picture of the bound database, or null.
    HSImage *inputImage() const;

private:
    // One match. The reference points reuse the model's type, but their dx and dy hold positions
    // and no longer offsets.
    struct Instance
    {
        // Position in m_models at the time of the search, not an owned or tracked link to the
        // model.
        int model;
        HSScene::Pose pose;
        std::vector<HSModel::ReferencePoint> referencePoints; // picture pixels
    };
    // Null for an index outside the list, which lets the getters fall back to 0.
    const Instance *instance(int index) const;
    // Fills m_instances only; Execute must copy the poses to m_poses before the pose getters or
    // publish can use them.
    void search();
    // The model scenes and instance poses to their views, when enabled.
    void publish();

    int m_database = 0;
    // Best first, and already cut to the maximum count when that limit is on.
    std::vector<Instance> m_instances;
    HSScene m_poses; // the instances' poses, in their order
    QString m_inputGreyScaleImage;
    QString m_inputGreyScaleImageView;
    int m_minimumRequiredFeatures = 0;
    double m_toolPositionX = 0;
    double m_toolPositionY = 0;
    double m_toolWidth = 0;
    double m_toolHeight = 0;
    double m_toolRotation = 0;
    // On by default, which goes with the rectangle above starting at zero size.
    bool m_toolUseEntireImage = true;
    double m_minimumRotation = -180;
    double m_maximumRotation = 180;
    bool m_nominalRotationEnabled = false;
    double m_nominalRotation = 0;
    // Equal limits make the search treat the scale as fixed, so by default only instances of the
    // model's own size are sought.
    double m_minimumScaleFactor = 1;
    double m_maximumScaleFactor = 1;
    bool m_nominalScaleFactorEnabled = false;
    double m_nominalScaleFactor = 1;
    double m_modelBasedMinimumRotation = -180;
    double m_modelBasedMaximumRotation = 180;
    double m_modelBasedMinimumScaleFactor = 1;
    double m_modelBasedMaximumScaleFactor = 1;
    int m_contrastPolarity = 0;
    double m_minimumModelPercentage = 50;
    bool m_useDefaultConformityTolerance = true;
    double m_conformityTolerance = 1.5;
    bool m_conformityToleranceRangeEnabled = false;
    int m_positioningLevel = 5;
    int m_recognitionLevel = 5;
    bool m_maximumInstanceCountEnabled = false;
    // Without the flag above this 1 limits nothing.
    int m_maximumInstanceCount = 1;
    bool m_modelDisambiguationEnabled = true;
    bool m_timeoutEnabled = false;
    double m_timeout = 2000;
    bool m_searchBasedOnOutlineLevelOnly = false;
    int m_unitsLength = 2;
    int m_unitsOrientation = 1;
    int m_coordinateSystem = 1;
    bool m_outputModelEnabled = false;
    QString m_outputModelView;
    bool m_outputInstanceSceneEnabled = false;
    QString m_outputInstanceSceneView;
    QString m_outputInstanceScene;
    // Held by pointer, so that a model's address survives the growth of the list.
    std::vector<std::unique_ptr<HSModel>> m_models;
    // Stands in for a missing model and has no locator. It is not part of m_models, so it is
    // neither counted, searched nor saved.
    HSModel m_inertModel{nullptr, QString(), true};
};
