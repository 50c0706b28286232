// The work of one key press in the control window: the shortcut lookup over
// the bindings and always-active keys, and the whole dispatch decision. It
// runs on every key press, clickers included, and must stay a fixed scan.
#include <ServiceKit/Keys/KeyDispatch.h>
#include <ServiceKit/Keys/ShortcutStore.h>

#include <benchmark/benchmark.h>

using namespace vesperon;

namespace {

// Keys a service sees: clicker keys, the bound keys, and keys nothing uses.
const KeyPress presses[] = {
    {KeyCode::pageDown, 0, {}},
    {KeyCode::pageUp, 0, {}},
    {KeyCode::period, 0, QStringLiteral(".")},
    {KeyCode::k, ModifierFlag::shift | ModifierFlag::command, QStringLiteral("k")},
    {KeyCode::v, ModifierFlag::command, QStringLiteral("v")},
    {KeyCode::j, 0, QStringLiteral("j")},
    {KeyCode::escape, 0, {}},
};

void ShortcutLookup(benchmark::State& state)
{
    ShortcutStore store;
    // Overrides make the first pass read the table, not only the defaults.
    store.setBindings({{ShortcutAction::advance, {KeyCode::f, 0}}, {ShortcutAction::clearAll, {KeyCode::j, 0}}});
    for (auto _ : state)
        for (const KeyPress& press : presses)
            benchmark::DoNotOptimize(store.action(press.keyCode, press.modifierFlags));
    state.SetItemsProcessed(state.iterations() * std::size(presses));
}
BENCHMARK(ShortcutLookup);

void DispatchDecision(benchmark::State& state)
{
    const ShortcutStore store;
    KeyDownState down;
    down.slidesSelected = true;
    down.songOpen = true;
    for (auto _ : state)
        for (const KeyPress& press : presses)
            benchmark::DoNotOptimize(KeyDispatch::decide(press, down, store));
    state.SetItemsProcessed(state.iterations() * std::size(presses));
}
BENCHMARK(DispatchDecision);

} // namespace
