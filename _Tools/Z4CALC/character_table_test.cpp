#include "character_table.h"
