#include <Vesperon/Application.h>

#include <Platform/MallocArenas.h>

#ifdef VESPERON_AUTOMATION
#include <Automation/AutomationHook.h>
#endif

int main(int argc, char* argv[])
{
    // Before the first thread: video playback otherwise spreads its frames over dozens of heaps.
    vesperon::MallocArenas::bound();
#ifdef VESPERON_AUTOMATION
    // Test builds only: an end-to-end test may drive the program through its own entry points.
    return vesperon::runApplication(argc, argv, vesperon::AutomationHook::install);
#else
    return vesperon::runApplication(argc, argv);
#endif
}
