#include <Vesperon/Application.h>

#include <Platform/Processes/MallocArenas.h>
#include <Platform/Log/ProgramLog.h>

#ifdef VESPERON_AUTOMATION
#include <Automation/AutomationHook.h>
#endif

int main(int argc, char* argv[])
{
    // Before the first thread: video playback otherwise spreads its frames over dozens of heaps.
    vesperon::MallocArenas::bound();
    // Before anything speaks: Qt's plugins, GStreamer and ALSA write as soon as
    // they load, and their lines belong in the log file, not the operator's terminal.
    vesperon::ProgramLog::install();
#ifdef VESPERON_AUTOMATION
    // Test builds only: an end-to-end test may drive the program through its own entry points.
    return vesperon::runApplication(argc, argv, vesperon::AutomationHook::install);
#else
    return vesperon::runApplication(argc, argv);
#endif
}
