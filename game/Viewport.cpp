#include "game/Viewport.h"

#include <algorithm>

Viewport::Viewport(ViewRect r, int32_t worm) : wormIdx(worm), rect(r) {}

std::shared_ptr<Viewport> Viewport::Clone() const {
    return std::make_shared<Viewport>(*this);
}

void Viewport::RaiseShake(int32_t amount) {
    shake = std::max(shake, static_cast<int32_t>(static_cast<uint32_t>(amount) << 16));
}

void Viewport::ApplyShakeAndClamp() {
    int32_t a = shake >> 16;
    if (a > 0) {
        uint64_t span = 2u * static_cast<uint64_t>(a);
        x += static_cast<int32_t>((rand() * span) >> 32) - a;
        y += static_cast<int32_t>((rand() * span) >> 32) - a;
    }
    x = std::min(std::max(x, 0), maxX);
    y = std::min(std::max(y, 0), maxY);
}

void Viewport::Process(Game&) {
    ApplyShakeAndClamp();
}
