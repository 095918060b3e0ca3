#pragma once
// The application's own picture strips for image cells, by bitmap id (the module of a column
// descriptor that names none). Each strip has its pictures stacked vertically, 16 x 16 each.
#include <QImage>

namespace sections {

enum AppBitmapId {
    BitmapCalcState = 110,   // calculation state 0 to 3: grey ring, yellow disc, red cross, green tick
    BitmapAccess = 111,      // access pictures 0 to 5: grey dot (free), padlock (reserved),
                             // hourglass (calculating), flag (batch mark), padlock with hourglass,
                             // padlock with flag; the calculation view maps access 3 to picture 4
                             // and access 4 to picture 3
};

// A null image for an id that the application has no strip for.
QImage LoadAppBitmap(int bitmapId);

} // namespace sections
