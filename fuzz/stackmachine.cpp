// Stack-machine programs as data files carry them: a program element read from the document and
// run twice on a machine of the capacity it asks for (variables carry over between runs). The
// engine's environment, which programs may change, is put back afterwards.
#include "FuzzSupport.h"

#include "engine/engine/script/StackMachine.h"
#include "engine/engine/xml/XMLNode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::Prepare();
    Engine::XML::Node root;
    if (!FuzzSupport::ReadDocument(data, size, root))
        return 0;

    const FuzzSupport::GlobalSettingsGuard guard;
    const Engine::StackProgram program(root);
    Engine::StackMachine machine(program.stackSize);
    Engine::StackValue result;
    machine.Run(program, result);
    machine.Run(program, result);
    result.ToInt();
    result.ToBool();
    FuzzSupport::Check(machine.GetTop() <= machine.GetCapacity(), "the stack stays within its capacity");
    return 0;
}
