// The backup plan, read from the user defaults at start. A plan that decodes
// is written again and must decode to the very same plan.
#include "FuzzSupport.h"

#include <Backup/BackupPlan.h>

using namespace vesperon;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<BackupPlan> plan = BackupPlan::fromJson(fuzz::bytes(data, size));
    if (!plan)
        return 0;
    const QByteArray written = plan->toJson();
    const std::optional<BackupPlan> again = BackupPlan::fromJson(written);
    fuzz::check(again.has_value(), "a written plan does not decode");
    fuzz::check(*again == *plan, "a written plan reads back different");
    fuzz::check(again->toJson() == written, "a plan is written two ways");
    return 0;
}
