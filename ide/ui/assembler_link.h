// The built-in assembler of the IDE: Assemble runs the CPU12 assembler in-process, and the
// editor's colouring asks it for its keywords.
#pragma once

namespace ide {

class IdeFrame;

// Installs the assembler run and the keyword test on the frame.
void ide_install_assembler(IdeFrame& frame);

}  // namespace ide
