#pragma once

#include <vector>

// A scene of the kit: edge paths (chains of sub-pixel edgels in picture
// pixels, numbered as built) and instance poses written by a locator.
class HSScene
{
public:
    struct Edgel
    {
        float x;
        float y;
    };
    struct EdgePath
    {
        std::vector<Edgel> edgels;
        bool closed = false;
        double perimeter = 0;
    };
    struct Pose
    {
        double x, y, rotation, scale, quality;
    };

    explicit HSScene(bool inert = false) : m_inert(inert) {}

    int GetEdgePathCount() const { return int(m_paths.size()); }
    // Edgels of all paths are numbered one after the other.
    int GetEdgePathFirstEdgelIndex(int path) const;
    int GetEdgePathLastEdgelIndex(int path) const;
    double GetEdgePathPerimeter(int path) const;
    bool GetEdgePathClosed(int path) const;
    int GetEdgelCount() const { return m_edgelCount; }
    double GetEdgelWorldX(int edgel) const;
    double GetEdgelWorldY(int edgel) const;

    int GetInstanceCount() const { return int(m_poses.size()); }
    double GetInstanceTranslationX(int index) const;
    double GetInstanceTranslationY(int index) const;
    double GetInstanceRotation(int index) const;
    double GetInstanceScaleFactor(int index) const;
    double GetInstanceMatchQuality(int index) const;

    // Kit side.
    void setEdgePaths(std::vector<EdgePath> paths);
    const std::vector<EdgePath> &edgePaths() const { return m_paths; }
    void setPoses(std::vector<Pose> poses);
    const std::vector<Pose> &poses() const { return m_poses; }
    void clear();
    bool isInert() const { return m_inert; }

private:
    const Edgel *edgel(int index) const;
    const Pose *pose(int index) const;

    bool m_inert;
    std::vector<EdgePath> m_paths;
    std::vector<int> m_first; // first edgel index of each path
    int m_edgelCount = 0;
    std::vector<Pose> m_poses;
};
