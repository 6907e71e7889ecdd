#pragma once
// The network headers the connect screens use. net/NetMessages.h and ui/AppState.h both define
// kDefaultLanPort; the network one is renamed here so both can be seen in one file.
#define kDefaultLanPort kDefaultLanPortOfNet
#include "net/IceAgent.h"
#include "net/IceBridge.h"
#include "net/NetSession.h"
#include "net/Transport.h"
#undef kDefaultLanPort
