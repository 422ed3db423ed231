#include "vision/hexsight/HSLocator.h"

#include "common/WholeFileWrite.h"
#include "vision/hexsight/HSDatabase.h"
#include "vision/hexsight/HSModelFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

HSLocator::HSLocator() = default;
HSLocator::~HSLocator() = default;

void HSLocator::SetDatabase(int handle, int)
{
    m_database = HSDatabase::fromHandle(handle) ? handle : 0;
}

HSImage *HSLocator::inputImage() const
{
    HSDatabase *database = HSDatabase::fromHandle(m_database);
    HSView *view = database ? database->findView(m_inputGreyScaleImageView) : nullptr;
    return view ? view->findImage(m_inputGreyScaleImage) : nullptr;
}

void HSLocator::SetMinimumRequiredFeatures(int value)
{
    m_minimumRequiredFeatures = std::max(0, value);
}

void HSLocator::SetContrastPolarity(int value)
{
    if (value >= 0 && value <= 3)
        m_contrastPolarity = value;
}

void HSLocator::SetPositioningLevel(int value)
{
    m_positioningLevel = std::clamp(value, 0, 10);
}

void HSLocator::SetRecognitionLevel(int value)
{
    m_recognitionLevel = std::clamp(value, 0, 10);
}

void HSLocator::SetMaximumInstanceCount(int value)
{
    m_maximumInstanceCount = std::max(1, value);
}

void HSLocator::NewModelDatabase()
{
    m_models.clear();
}

HSModel *HSLocator::AddModel(const QString &name)
{
    m_models.push_back(std::make_unique<HSModel>(this, name));
    return m_models.back().get();
}

int HSLocator::GetModelIndex(const QString &name) const
{
    for (size_t i = 0; i < m_models.size(); ++i) {
        if (m_models[i]->GetName() == name)
            return int(i);
    }
    return -1;
}

HSModel *HSLocator::GetModel(int index)
{
    return index >= 0 && index < int(m_models.size()) ? m_models[size_t(index)].get() : &m_inertModel;
}

bool HSLocator::SaveModelDatabase(const QString &path, bool overwrite)
{
    if (path.isEmpty())
        return false;
    const QString target = HSModelFile::writePath(path);
    if (!overwrite && QFileInfo::exists(target))
        return false;
    HSModelFile::Contents contents;
    contents.databaseName = QStringLiteral("Model");
    if (!m_models.empty()) {
        HSModel &first = *m_models.front();
        contents.viewName = first.GetName();
        contents.width = first.GetImage()->GetWidth();
        contents.height = first.GetImage()->GetHeight();
        contents.pixels = first.GetImage()->packedPixels();
        contents.outline = first.data().paths;
    }
    for (const auto &m : m_models)
        contents.models.push_back(m->data());
    return writeWholeFile(target, HSModelFile::encode(contents));
}

bool HSLocator::SaveModelDatabase(const char *path, bool overwrite)
{
    return path && SaveModelDatabase(QFile::decodeName(path), overwrite);
}

bool HSLocator::LoadModelDatabase(const QString &path)
{
    HSModelFile::Contents contents;
    if (path.isEmpty() || !HSModelFile::read(path, contents))
        return false;
    std::vector<std::unique_ptr<HSModel>> models;
    for (size_t i = 0; i < contents.models.size(); ++i) {
        auto model = std::make_unique<HSModel>(this, contents.models[i].name);
        if (i == 0)
            model->setData(std::move(contents.models[i]), contents.width, contents.height, std::move(contents.pixels));
        else
            model->setData(std::move(contents.models[i]), 0, 0, {});
        models.push_back(std::move(model));
    }
    m_models = std::move(models);
    return true;
}

bool HSLocator::LoadModelDatabase(const char *path)
{
    return path && LoadModelDatabase(QFile::decodeName(path));
}
