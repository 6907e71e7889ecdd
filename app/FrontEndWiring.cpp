// The program's own screens and controllers for the loop.
#include "app/FrontEnd.h"

#include "config/Settings.h"
#include "game/Level.h"
#include "tc/Common.h"

FrontEndHooks DefaultFrontEndHooks() {
    FrontEndHooks h;
    h.makeLevel = [](AppFrontEnd& fe) -> std::unique_ptr<Level> {
        if (!fe.common || !fe.settings) return nullptr;
        auto level = std::make_unique<Level>(*fe.common);
        level->LoadFromSettings(*fe.common, *fe.settings, fe.rand);
        return level;
    };
    h.endNetSession = [](AppFrontEnd& fe) { fe.netSession.reset(); };
    return h;
}
