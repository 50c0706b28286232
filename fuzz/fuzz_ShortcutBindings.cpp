// The stored shortcut bindings ("shortcutBindings" in the settings). What
// decodes is written again and must decode to the same table; a lookup
// through the decoded table answers only an action that is bound or always
// active, and every key has a printable name.
#include "FuzzSupport.h"

#include <ServiceKit/Keys/ShortcutStore.h>

using namespace vesperon;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    const std::optional<ShortcutStore::Bindings> bindings = ShortcutStore::decode(input);
    if (!bindings)
        return 0;
    const QByteArray written = ShortcutStore::encode(*bindings);
    const std::optional<ShortcutStore::Bindings> again = ShortcutStore::decode(written);
    fuzz::check(again.has_value(), "written bindings do not decode");
    fuzz::check(*again == *bindings, "written bindings read back different");
    fuzz::check(ShortcutStore::encode(*again) == written, "bindings are written two ways");

    ShortcutStore store;
    store.setBindings(*bindings);
    for (const auto& [action, binding] : *bindings) {
        fuzz::check(store.binding(action) == binding, "a decoded binding is not the one looked up");
        fuzz::check(!binding.displayText().isEmpty(), "a binding has no name");
        // The first action bound to these keys, in case order, answers them.
        const std::optional<ShortcutAction> found = store.action(binding.keyCode, binding.modifierFlags);
        fuzz::check(found.has_value(), "a bound key runs no action");
        fuzz::check(store.binding(*found).keyCode == binding.keyCode, "a key runs an action bound elsewhere");
    }
    return 0;
}
