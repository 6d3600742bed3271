#include "platform/widgets/shell.h"

#include <QDesktopServices>
#include <QUrl>

namespace lumetra {

void OpenAddress(const QString& address)
{
    QDesktopServices::openUrl(QUrl(address));
}

} // namespace lumetra
