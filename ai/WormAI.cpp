/*
 * A bot without debugging marks inherits this and draws nothing.
 */
#include "ai/WormAI.h"

void WormAI::DrawDebug(const Game&, const Worm&, AiDebugCanvas&, int, int) {}
