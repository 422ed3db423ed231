/*
 * Holds edge paths and instance poses and answers queries about them by index. Edgels are numbered
 * in one run across all paths, and m_first keeps the number of each path's first edgel, so
 * setEdgePaths has to rebuild it together with the paths. Queries with a bad index return a
 * neutral value instead of failing, and an inert scene ignores new data.
 */
#include "vision/hexsight/HSScene.h"

#include <algorithm>

int HSScene::GetEdgePathFirstEdgelIndex(int path) const
{
    return path >= 0 && path < int(m_paths.size()) ? m_first[size_t(path)] : 0;
}

// An empty path gives first - 1 and a bad path gives -1 against a first index of 0, so a loop from
// first to last runs zero times in both cases.
int HSScene::GetEdgePathLastEdgelIndex(int path) const
{
    if (path < 0 || path >= int(m_paths.size()))
        return -1;
    return m_first[size_t(path)] + int(m_paths[size_t(path)].edgels.size()) - 1;
}

double HSScene::GetEdgePathPerimeter(int path) const
{
    return path >= 0 && path < int(m_paths.size()) ? m_paths[size_t(path)].perimeter : 0;
}

bool HSScene::GetEdgePathClosed(int path) const
{
    return path >= 0 && path < int(m_paths.size()) && m_paths[size_t(path)].closed;
}

const HSScene::Edgel *HSScene::edgel(int index) const
{
    if (index < 0 || index >= m_edgelCount)
        return nullptr;
    // Finds the last path that starts at or before index. With 3, 0 and 2 edgels m_first is 0, 3,
    // 3; index 3 gives path 2, offset 0, so the empty path is passed over.
    const auto it = std::upper_bound(m_first.begin(), m_first.end(), index);
    const size_t path = size_t(it - m_first.begin()) - 1;
    return &m_paths[path].edgels[size_t(index - m_first[path])];
}

double HSScene::GetEdgelWorldX(int index) const
{
    const Edgel *e = edgel(index);
    return e ? e->x : 0;
}

double HSScene::GetEdgelWorldY(int index) const
{
    const Edgel *e = edgel(index);
    return e ? e->y : 0;
}

const HSScene::Pose *HSScene::pose(int index) const
{
    return index >= 0 && index < int(m_poses.size()) ? &m_poses[size_t(index)] : nullptr;
}

double HSScene::GetInstanceTranslationX(int index) const
{
    const Pose *p = pose(index);
    return p ? p->x : 0;
}

double HSScene::GetInstanceTranslationY(int index) const
{
    const Pose *p = pose(index);
    return p ? p->y : 0;
}

double HSScene::GetInstanceRotation(int index) const
{
    const Pose *p = pose(index);
    return p ? p->rotation : 0;
}

double HSScene::GetInstanceScaleFactor(int index) const
{
    const Pose *p = pose(index);
    return p ? p->scale : 0;
}

double HSScene::GetInstanceMatchQuality(int index) const
{
    const Pose *p = pose(index);
    return p ? p->quality : 0;
}

void HSScene::setEdgePaths(std::vector<EdgePath> paths)
{
    if (m_inert)
        return;
    m_paths = std::move(paths);
    m_first.clear();
    m_edgelCount = 0;
    for (const EdgePath &p : m_paths) {
        m_first.push_back(m_edgelCount);
        m_edgelCount += int(p.edgels.size());
    }
}

void HSScene::setPoses(std::vector<Pose> poses)
{
    if (!m_inert)
        m_poses = std::move(poses);
}

void HSScene::clear()
{
    setEdgePaths({});
    setPoses({});
}
