#include "base/systemerror.h"

#include <cstring>

namespace lumetra {

std::string SystemError(int err)
{
    char buffer[256];
    return ::strerror_r(err, buffer, sizeof buffer); // the GNU form: returns the text
}

} // namespace lumetra
