#pragma once

#include <QString>

namespace lumetra {

// Hands a web address to the desktop's default browser through its opener
// (xdg-open) and returns at once: the caller neither waits for nor examines
// the outcome. As the Windows shell does, the opener's side reports a
// failure itself: when it cannot be started or says that no browser could
// open the address, a message box says so (in Chinese, with the address).
// No shell is involved: the address is one argument.
void OpenAddress(const QString& address);

// The opener's program (default "xdg-open"); tests point it elsewhere.
void SetOpenerProgram(const QString& program);

} // namespace lumetra
