// Service host records from anywhere: decoding never crashes, and every record that decodes
// encodes back to exactly the same bytes (the format has one encoding per message).
#include "plat/yxSvcWire.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    yx::plat::yxsSVCRECORD record;
    if (!yx::plat::yxfSvcDecodeRecord(data, size, record))
        return 0;
    std::vector<std::uint8_t> again;
    if (!yx::plat::yxfSvcEncodeRecord(record, again) || again != std::vector<std::uint8_t>(data, data + size))
        std::abort();
    return 0;
}
