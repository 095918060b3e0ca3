#include "low/Low.h"
#include "mid/a/A.h"
