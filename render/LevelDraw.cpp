// Level pictures and drawing that depends on the level or the TC.
#include "render/Bitmap.h"

void Bitmap::DrawLevel(const Level&, int, int) {}
void Bitmap::DrawLevelZoomed(const Level&, int, int, float) {}
uint32_t LevelColour(const Bitmap&, const Level&, int, int) { return 0; }
void DrawLevelPreview(Bitmap&, const Level&, int, int, int, int) {}
void DrawSmallText(Bitmap&, const Common&, std::string_view, int, int) {}
void DrawRopeLine(Bitmap&, const Common&, int, int, int, int) {}
void LevelView::DrawSpriteInBackground(Bitmap&, const uint8_t*, int, int, int, int) const {}
void LevelView::DrawShadow(Bitmap&, const uint8_t*, int, int, int, int) const {}
void LevelView::DrawLineInBackground(Bitmap&, int, int, int, int) const {}
void LevelView::ShadowPixel(Bitmap&, int, int) const {}
