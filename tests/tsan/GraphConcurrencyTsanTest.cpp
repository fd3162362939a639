#include <gtest/gtest.h>
TEST (GraphTsan, Placeholder) { SUCCEED(); }
