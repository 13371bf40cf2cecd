#include <gtest/gtest.h>
#include "WindowTestSupport.h"
