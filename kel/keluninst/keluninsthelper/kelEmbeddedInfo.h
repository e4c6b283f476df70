// The helper's own Info property list, as the linker placed it in the image.
#pragma once

#include "yxCore/yxfCore.h"

// The text of the __info_plist section of the running image.
yx::cmn::yxString kelfGetEmbeddedInfoPlist();
