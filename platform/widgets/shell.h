#pragma once

#include <QString>

namespace lumetra {

// Hands a web address to the desktop's default browser and returns at once;
// the outcome is not examined. No shell is involved.
void OpenAddress(const QString& address);

} // namespace lumetra
