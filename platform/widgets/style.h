#pragma once

#include <QString>

namespace lumetra {

// Applies the visual style stored among the resources of type "VCLSTYLE"
// whose stored name (the "@style-name:" line inside it) matches `name`
// without regard to case. If none does, shows "Style '<name>' not found"
// with a single Close button and keeps the system's look. Returns whether a
// style was applied.
bool ApplyStyle(const QString& name);

// The name a stored style gives itself, or empty.
QString StoredStyleName(const QByteArray& style);

} // namespace lumetra
