/*
 * Produces a random (version 4) UUID as uppercase hexadecimal text in the 8-4-4-4-12 grouping.
 */
#include "yxCore/yxfCore.h"

#include "yxCore/yxcStringUtil.h"

#include <uuid/uuid.h>

namespace yx {
namespace cmn {

yxString yxfGenerateUuid()
{
    uuid_t id;
    ::uuid_generate_random(id);
    // Each of the 16 bytes becomes two hex digits, giving 32 digits and four hyphens, 36
    // characters in all.
    return yxcStringUtil::Format("%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                                 id[0], id[1], id[2], id[3], id[4], id[5], id[6], id[7], id[8], id[9], id[10],
                                 id[11], id[12], id[13], id[14], id[15]);
}

} // namespace cmn
} // namespace yx
