#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace lumetra {

// Resources embedded in the program, addressed by type and name as the
// original platform does; both are matched without regard to case.
std::optional<QByteArray> FindResource(const QString& name, const QString& type);

// Like FindResource, but a missing resource raises
// Exception("Resource <name> not found").
QByteArray LoadResource(const QString& name, const QString& type);

// Names of all resources of one type (case-insensitive), in stored form.
QStringList ResourceNames(const QString& type);

} // namespace lumetra
