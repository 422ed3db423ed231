/*
 * Keeps a view's images and scenes in two separate lists, each in order of addition. Adding looks
 * the name up first, so names stay unique within a list and an index keeps its meaning, as nothing
 * here removes or reorders entries.
 */
#include "vision/hexsight/HSView.h"

HSView::HSView(const QString &name, bool inert) : m_name(name), m_inert(inert) {}

HSImage *HSView::findImage(const QString &name)
{
    // The match is exact and case-sensitive.
    for (auto &i : m_images) {
        if (i.name == name)
            return i.item.get();
    }
    return nullptr;
}

HSScene *HSView::findScene(const QString &name)
{
    for (auto &s : m_scenes) {
        if (s.name == name)
            return s.item.get();
    }
    return nullptr;
}

HSImage *HSView::AddImage(const QString &name)
{
    // An inert view stores nothing, so its counts stay 0.
    if (m_inert)
        return &m_inertImage;
    if (HSImage *existing = findImage(name))
        return existing;
    // The vector may move its entries as it grows; the heap-held image stays put, so pointers
    // handed out earlier remain valid.
    m_images.push_back({name, std::make_unique<HSImage>()});
    return m_images.back().item.get();
}

HSImage *HSView::GetImage(const QString &name)
{
    HSImage *image = findImage(name);
    return image ? image : &m_inertImage;
}

HSImage *HSView::GetImage(int index)
{
    // With two images, 0 and 1 pass; -1 and 2 do not.
    return index >= 0 && index < int(m_images.size()) ? m_images[size_t(index)].item.get() : &m_inertImage;
}

QString HSView::GetImageName(int index) const
{
    return index >= 0 && index < int(m_images.size()) ? m_images[size_t(index)].name : QString();
}

HSScene *HSView::AddScene(const QString &name)
{
    if (m_inert)
        return &m_inertScene;
    if (HSScene *existing = findScene(name))
        return existing;
    m_scenes.push_back({name, std::make_unique<HSScene>()});
    return m_scenes.back().item.get();
}

HSScene *HSView::GetScene(const QString &name)
{
    HSScene *scene = findScene(name);
    return scene ? scene : &m_inertScene;
}

HSScene *HSView::GetScene(int index)
{
    return index >= 0 && index < int(m_scenes.size()) ? m_scenes[size_t(index)].item.get() : &m_inertScene;
}

QString HSView::GetSceneName(int index) const
{
    // An empty result can also be the name of a stored scene.
    return index >= 0 && index < int(m_scenes.size()) ? m_scenes[size_t(index)].name : QString();
}
