#include "set_names.h"
