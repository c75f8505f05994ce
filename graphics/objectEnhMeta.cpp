// OBJECTENHMETA (placeholder until the drawing is built).
#include "graphics/graphics.h"
#include "graphics/pictureObjects.h"

void ObjectEnhMeta::draw() {}
