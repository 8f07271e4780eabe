// The shared recording device library under the name these tests use.
#pragma once

#include "tests/support/fake_wirebox.h"

namespace simtest {

using FakeBox = kit::testing::FakeWirebox;

}  // namespace simtest
