#include "mid/a/A.h"
#include "low/ui/Panel.h"
