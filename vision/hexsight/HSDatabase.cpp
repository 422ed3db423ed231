/*
 * Keeps a kit's named views and lets other objects refer to a database by number instead of by
 * pointer. Construction enters the database in a process-wide registry under a fresh handle and
 * destruction removes it, so fromHandle yields null for a stale number. Lookups through GetView
 * fall back to one shared inert view, while findView reports a missing name as null. Load builds a
 * complete view from a model file before it swaps out the old ones.
 */
#include "vision/hexsight/HSDatabase.h"

#include "vision/hexsight/HSModelFile.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <map>

namespace {

// Handles of the living databases; handles are never reused.
struct Registry
{
    QMutex mutex;
    std::map<int, HSDatabase *> databases;
    int next = 1;
};

Registry &registry()
{
    static Registry r;
    return r;
}

} // namespace

HSDatabase::HSDatabase()
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    // Numbering starts at 1, so 0 is free to mean "no database", as HSLineFinder uses it.
    m_handle = r.next++;
    r.databases[m_handle] = this;
}

HSDatabase::~HSDatabase()
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    r.databases.erase(m_handle);
}

HSDatabase *HSDatabase::fromHandle(int handle)
{
    Registry &r = registry();
    // The lock covers the lookup only; the caller must keep the database alive while it uses the
    // pointer.
    QMutexLocker lock(&r.mutex);
    const auto it = r.databases.find(handle);
    return it == r.databases.end() ? nullptr : it->second;
}

HSView *HSDatabase::findView(const QString &name)
{
    for (auto &v : m_views) {
        if (v->GetName() == name)
            return v.get();
    }
    return nullptr;
}

HSView *HSDatabase::AddView(const QString &name)
{
    if (HSView *existing = findView(name))
        return existing;
    m_views.push_back(std::make_unique<HSView>(name));
    return m_views.back().get();
}

HSView *HSDatabase::GetView(const QString &name)
{
    HSView *view = findView(name);
    return view ? view : &m_inertView;
}

HSView *HSDatabase::GetView(int index)
{
    return index >= 0 && index < int(m_views.size()) ? m_views[size_t(index)].get() : &m_inertView;
}

QString HSDatabase::GetViewName(int index) const
{
    return index >= 0 && index < int(m_views.size()) ? m_views[size_t(index)]->GetName() : QString();
}

bool HSDatabase::Load(const QString &path)
{
    HSModelFile::Contents contents;
    if (!HSModelFile::read(path, contents))
        return false;
    auto view = std::make_unique<HSView>(contents.viewName);
    HSImage *image = view->AddImage(QStringLiteral("Image"));
    image->AdoptPixels(contents.width, contents.height, std::move(contents.pixels));
    view->AddScene(QStringLiteral("Outline"))->setEdgePaths(std::move(contents.outline));
    // Destroys the former views, so pointers obtained from them earlier dangle from here on. The
    // handle stays the same.
    m_views.clear();
    m_views.push_back(std::move(view));
    m_name = contents.databaseName;
    return true;
}

bool HSDatabase::Load(const char *path)
{
    return path && Load(QFile::decodeName(path));
}
