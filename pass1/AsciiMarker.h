// Turns printable data bytes into text, when the ASCII command asks for it.
#pragma once

#include "core/Memory.h"

namespace korvaten {

void MarkAscii(TargetMemory& memory, bool asciiFlag);

}  // namespace korvaten
