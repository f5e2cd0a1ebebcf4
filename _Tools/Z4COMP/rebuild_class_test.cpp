#include "rebuild_class.h"
