#pragma once
#include "left/L.h"
#include "right/R.h"
