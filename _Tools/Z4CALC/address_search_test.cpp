#include "address_search.h"
