#pragma once

#include "vision/hexsight/HSView.h"

#include <QString>

#include <memory>
#include <vector>

// A kit database: named views. Each database has a process-unique handle by
// which locators and line finders bind to it; a destroyed database's handle
// binds nothing.
class HSDatabase
{
public:
    HSDatabase();
    ~HSDatabase();
    HSDatabase(const HSDatabase &) = delete;
    HSDatabase &operator=(const HSDatabase &) = delete;

    // An existing view of that name is returned.
    HSView *AddView(const QString &name);
    HSView *GetView(const QString &name);
    HSView *GetView(int index);
    int GetViewCount() const { return int(m_views.size()); }
    QString GetViewName(int index) const;
    int GetHandle() const { return m_handle; }
    QString GetName() const { return m_name; }
    void SetName(const QString &name) { m_name = name; }

    // Replaces the database by a model file's (see the kit's README): false,
    // changing nothing, when the file does not read.
    bool Load(const QString &path);
    bool Load(const char *path);

    // Kit side: the named view or null; the database of a handle or null.
    HSView *findView(const QString &name);
    static HSDatabase *fromHandle(int handle);

private:
    int m_handle;
    QString m_name;
    std::vector<std::unique_ptr<HSView>> m_views;
    HSView m_inertView{QString(), true};
};
