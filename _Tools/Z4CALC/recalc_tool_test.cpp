#include "recalc_tool.h"
#include "gtest/gtest.h"
