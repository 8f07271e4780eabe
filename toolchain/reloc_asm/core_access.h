// The assembler core as the relocating driver sees it. The driver runs its own passes over the
// core and needs the core's run state; until the core gives derived drivers access to it, this
// header opens the class for the files of this folder only. Include it instead of asm/asm.h.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "asm/backend.h"
#include "util/klist.h"
#include "util/sink.h"
#include "util/srec.h"
#include "util/textout.h"

#define private protected
#include "asm/asm.h"
#undef private
