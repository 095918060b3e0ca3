#pragma once
#include "R.h"
// #include "top/Top.h"
#include "nowhere/X.h"
