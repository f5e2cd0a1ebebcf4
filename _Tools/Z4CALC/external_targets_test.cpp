#include "external_targets.h"
