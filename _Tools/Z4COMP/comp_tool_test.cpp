#include "comp_tool.h"
