// The watch model for Qt code: Qt defines "slots" as a macro, and the model has a member of
// that name.
#pragma once

#pragma push_macro("slots")
#undef slots
#include "sld/watch.h"
#pragma pop_macro("slots")
