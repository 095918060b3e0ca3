#include "low/ui/Panel.h"
#include "top/Top.h"
