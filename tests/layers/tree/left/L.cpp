#include "left/L.h"
#include "right/R.h"
#include "mid/b/B.h"
