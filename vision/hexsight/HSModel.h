#pragma once

#include "vision/hexsight/HSImage.h"
#include "vision/hexsight/HSScene.h"

#include <QString>

#include <vector>

class HSLocator;

// A locator model: a picture area, an origin, and the features of the edges
// found in the area (level 0 and coarser merged levels), with the edge paths
// they came from and reference points relative to the origin.
class HSModel
{
public:
    struct Feature
    {
        float x, y;   // offset from the origin, picture pixels (y down)
        float dx, dy; // unit gradient direction
        float strength;
        int path; // edge path of a level-0 feature, -1 on coarser levels
    };
    struct ReferencePoint
    {
        double dx, dy;
    };
    // What a model file keeps of a model.
    struct Data
    {
        QString name;
        float originX = 0, originY = 0, originRotation = 0;
        int top = 0, left = 0, right = 0, bottom = 0;
        bool automaticLevels = false;
        int featureSelection = 2;
        int contrastThresholdMode = 1;
        double edgeThreshold = 0;
        double minimumRotation = -180, maximumRotation = 180;
        double minimumScale = 1, maximumScale = 1;
        std::vector<std::vector<Feature>> levels;
        std::vector<HSScene::EdgePath> paths;
        std::vector<ReferencePoint> referencePoints;
    };

    static constexpr int kMaximumLevel = 5;

    HSModel(HSLocator *owner, const QString &name, bool inert = false);
    HSModel(const HSModel &) = delete;
    HSModel &operator=(const HSModel &) = delete;

    QString GetName() const { return m_data.name; }

    void SetBoundingAreaTop(int v);
    void SetBoundingAreaLeft(int v);
    void SetBoundingAreaRight(int v);
    void SetBoundingAreaBottom(int v);
    int GetBoundingAreaTop() const { return m_data.top; }
    int GetBoundingAreaLeft() const { return m_data.left; }
    int GetBoundingAreaRight() const { return m_data.right; }
    int GetBoundingAreaBottom() const { return m_data.bottom; }

    void SetOriginPositionX(float x);
    void SetOriginPositionY(float y);
    float GetOriginPositionX() const { return m_data.originX; }
    float GetOriginPositionY() const { return m_data.originY; }
    void SetOriginRotation(float degrees);
    float GetOriginRotation() const { return m_data.originRotation; }

    void SetAutomaticLevels(bool on);
    bool GetAutomaticLevels() const { return m_data.automaticLevels; }
    // 1 to 4: every 4th, 3rd, 2nd or every edgel becomes a feature.
    void SetFeatureSelection(int selection);
    int GetFeatureSelection() const { return m_data.featureSelection; }
    // 0 low, 1 normal, 2 high, 3 fixed.
    void SetContrastThresholdMode(int mode);
    int GetContrastThresholdMode() const { return m_data.contrastThresholdMode; }

    // Builds from the locator's input picture; false when the area is too
    // small or the edges give fewer features than the locator requires.
    bool Build();
    // Cuts the model's picture to the area plus 4 px.
    void Crop();
    HSImage *GetImage() { return &m_image; }
    HSScene *GetSceneOutline() { return &m_outline; }
    int GetModelEdgePathCount() const { return int(m_data.paths.size()); }
    void RemoveModelEdgePath(int scene, int index);

    void AddReferencePoint(double dx, double dy);
    int GetReferencePointCount() const { return int(m_data.referencePoints.size()); }
    double GetReferencePointX(int index) const;
    double GetReferencePointY(int index) const;

    // Kit side.
    int GetFeatureCount(int level = 0) const;
    int GetLevelCount() const { return int(m_data.levels.size()); }
    const Data &data() const { return m_data; }
    // Replaces everything of the model (a model file's).
    void setData(Data data, int width, int height, std::vector<unsigned char> pixels);
    bool isInert() const { return m_inert; }

    // The coarser levels of level 0.
    static void buildLevels(Data &data);
    // The smaller side of the features' bounding box (0 without features).
    static double smallerSide(const std::vector<Feature> &features);

private:
    void clearEdges();

    HSLocator *m_owner;
    bool m_inert;
    Data m_data;
    HSImage m_image;
    HSScene m_outline;
};
