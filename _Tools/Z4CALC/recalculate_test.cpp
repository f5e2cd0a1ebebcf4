#include "recalculate.h"
