// The pointer's picture: a 32 x 32 view showing the arrow of the cursor package; the pointer poll moves it.
#pragma once

#include "gui/runtime/image_cache.h"
#include "gui/widgets/element.h"

namespace gui {

class View;

// Makes the cursor's view under the parent (it belongs to the parent) and returns it.
View* InitCursorElement(View* parent, ImageCache* images);

}  // namespace gui
