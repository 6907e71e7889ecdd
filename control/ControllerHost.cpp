#include "control/ControllerHost.h"

namespace {
ControllerHost* controllerHost = nullptr;
}

ControllerHost* GetControllerHost() { return controllerHost; }

void SetControllerHost(ControllerHost* host) { controllerHost = host; }
