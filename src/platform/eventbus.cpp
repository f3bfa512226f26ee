/*
 * Maps each SystemEvent to a fixed string; a value outside the enumerators falls past the switch
 * to an empty name.
 */
#include "platform/eventbus.h"

namespace platform {

const char* systemEventName(SystemEvent e) {
    switch (e) {
    case SystemEvent::Suspend: return "applicationSuspend";
    case SystemEvent::Resume: return "applicationResume";
    case SystemEvent::Exit: return "applicationExit";
    case SystemEvent::LowMemory: return "memoryWarning";
    }
    return "";
}

} // namespace platform
