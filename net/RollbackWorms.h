#pragma once
// The two worms of a network match and how inputs reach them.
#include <cstdint>
#include <memory>

class Game;
class Worm;
struct WormSettings;

// Worm 0 belongs to the host, worm 1 to the client; with their views.
void SetUpMatchWorms(Game& game, std::shared_ptr<WormSettings> worm0, std::shared_ptr<WormSettings> worm1);
// The worm at `index`, or null.
Worm* MatchWormAt(Game& game, int index);
// Sets the bits newly on in `input` and clears those newly off, relative to `last`; the bits the
// game itself changed stay as it left them otherwise.
void ApplyInputEdges(Worm* worm, uint8_t input, uint8_t last);
