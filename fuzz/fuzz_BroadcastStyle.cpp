// The caption-only output's style as the settings keep it ("broadcastStyle"):
// a style that reads is written and reads back as the same style, with the
// same bytes the second time; one that does not read gives none, never a
// half-made style.
#include "FuzzSupport.h"

#include <RenderKit/Broadcast/BroadcastStyle.h>

using namespace vesperon;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<BroadcastStyle> style = BroadcastStyle::fromJson(fuzz::bytes(data, size));
    if (!style)
        return 0;
    const QByteArray written = style->toJson();
    const std::optional<BroadcastStyle> again = BroadcastStyle::fromJson(written);
    fuzz::check(again.has_value(), "a written style does not read");
    fuzz::check(*again == *style, "a written style reads back different");
    fuzz::check(again->toJson() == written, "a style is not written the same again");
    return 0;
}
