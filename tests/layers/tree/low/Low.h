#pragma once
#include "low/Other.h"
#include <QString>
#include <sys/stat.h>
