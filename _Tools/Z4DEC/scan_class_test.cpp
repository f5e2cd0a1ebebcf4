#include "scan_class.h"
#include <gtest/gtest.h>
