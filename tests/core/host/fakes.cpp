/*
 * Registers a LogFolder test environment with GoogleTest during static initialization, before any
 * test runs.
 */
#include "tests/core/host/fakes.h"

namespace ashen::test {

namespace {

[[maybe_unused]] ::testing::Environment* const g_logFolder = ::testing::AddGlobalTestEnvironment(new LogFolder);

}  // namespace

}  // namespace ashen::test
