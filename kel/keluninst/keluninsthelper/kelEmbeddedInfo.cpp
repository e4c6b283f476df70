#include "kelEmbeddedInfo.h"

// The linker marks where a section whose name is a C identifier begins and ends.
extern "C" const char __start___info_plist[];
extern "C" const char __stop___info_plist[];

yx::cmn::yxString kelfGetEmbeddedInfoPlist()
{
    return yx::cmn::yxString(__start___info_plist, __stop___info_plist);
}
