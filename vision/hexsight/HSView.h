#pragma once

#include "vision/hexsight/HSImage.h"
#include "vision/hexsight/HSScene.h"

#include <QString>

#include <memory>
#include <vector>

// A named view of a kit database: named images and named scenes. Unknown
// names and indexes answer the view's inert image or scene, never null.
class HSView
{
public:
    explicit HSView(const QString &name = QString(), bool inert = false);
    HSView(const HSView &) = delete;
    HSView &operator=(const HSView &) = delete;

    QString GetName() const { return m_name; }

    // An existing image of that name is returned.
    HSImage *AddImage(const QString &name);
    HSImage *GetImage(const QString &name);
    HSImage *GetImage(int index);
    int GetImageCount() const { return int(m_images.size()); }
    QString GetImageName(int index) const;

    // An existing scene of that name is returned.
    HSScene *AddScene(const QString &name);
    HSScene *GetScene(const QString &name);
    HSScene *GetScene(int index);
    int GetSceneCount() const { return int(m_scenes.size()); }
    QString GetSceneName(int index) const;

    // Kit side: the named image or scene, or null.
    HSImage *findImage(const QString &name);
    HSScene *findScene(const QString &name);
    bool isInert() const { return m_inert; }

private:
    template <class T>
    struct Named
    {
        QString name;
        std::unique_ptr<T> item;
    };

    QString m_name;
    bool m_inert;
    std::vector<Named<HSImage>> m_images;
    std::vector<Named<HSScene>> m_scenes;
    HSImage m_inertImage{true};
    HSScene m_inertScene{true};
};
