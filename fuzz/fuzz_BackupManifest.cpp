// The backup manifest, read from "backup-manifest.json" at every run. A
// manifest that decodes is written again and must decode to the very same
// manifest, written the same way.
#include "FuzzSupport.h"

#include <Backup/BackupManifest.h>

using namespace vesperon;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<BackupManifest> manifest = BackupManifest::fromJson(fuzz::bytes(data, size));
    if (!manifest)
        return 0;
    const QByteArray written = manifest->toJson();
    const std::optional<BackupManifest> again = BackupManifest::fromJson(written);
    fuzz::check(again.has_value(), "a written manifest does not decode");
    fuzz::check(*again == *manifest, "a written manifest reads back different");
    fuzz::check(again->toJson() == written, "a manifest is written two ways");
    return 0;
}
