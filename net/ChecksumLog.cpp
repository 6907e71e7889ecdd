#include "net/ChecksumLog.h"

#include <cstdlib>

bool ChecksumLogEnabled()
{
    // A function-local static is initialised once, safely against concurrent first use.
    static const bool enabled = [] {
        const char* value = std::getenv("QUARNDELL_CHECKSUM_LOG");
        return value != nullptr && value[0] != '\0' && value[0] != '0';
    }();
    return enabled;
}
