// Input maps ("input*.put") and the cursor file ("cursor.cur"): a document whose root is CURSOR
// is read (twice, as a later file over an earlier one) by a cursor of its own, any other by a
// controller manager of its own as a file of controls; then the controls are checked, stepped and
// written back.
#include "FuzzSupport.h"

#include "engine/input/InputManager.h"
#include "engine/render/display/Display.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/input/Cursor.h"
#include "engine/input/InputControl.h"
#include "engine/input/InputControllerManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::Prepare();
    FuzzSupport::InstallManagers<Engine::Cursor, Engine::InputManager, Engine::InputControllerManager,
                                 Engine::Display>();
    Engine::XML::Node root;
    if (!FuzzSupport::ReadDocument(data, size, root))
        return 0;
    if (root.GetName() == L"CURSOR")
    {
        Engine::Cursor cursor;
        cursor.Load(root);
        // A second file over the first, as a later cursor file would be read.
        cursor.Load(root);
        return 0;
    }
    Engine::InputControllerManager controls;
    controls.Load(root, L"input.put");
    controls.CheckControls(nullptr);
    const float step = 0.05f;
    controls.Update(step);
    for (const auto& control : controls.GetAll())
    {
        Engine::XML::Node written(L"CONTROL");
        control->Save(written);
    }
    return 0;
}
