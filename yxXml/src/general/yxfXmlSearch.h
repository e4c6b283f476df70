// The search rule shared by the cursor moves and child removal.
#pragma once

#include "yxCore/yxfCore.h"

class TiXmlNode;

namespace yx {
namespace cmn {

// Among the children of `parent`: the first whose value is `name`, or, when `attrName` is not
// empty, the first element from that child on, whatever its name, that has the attribute
// (with the value `attrValue` unless that is empty). None when nothing qualifies.
TiXmlNode* _yxfXmlSearch(TiXmlNode* parent, const yxString& name, const yxString& attrName,
                         const yxString& attrValue);

} // namespace cmn
} // namespace yx
