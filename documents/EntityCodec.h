#pragma once

// The job-file form of one entity: "t" the kind, "d" its data, then the
// flags word and the persisted user data written by the entity itself.

#include "entities/KEntity.h"

#include <QJsonObject>

QJsonObject entityToJson(const KEntityHandle &entity);
// A new entity, or a null handle when the object describes none.
KEntityHandle entityFromJson(const QJsonObject &object);
