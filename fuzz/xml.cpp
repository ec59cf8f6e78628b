// XML documents as the game loads its content files: bytes in any encoding, written as
// "input.xml" into a mounted folder and loaded through the mount list, so that includes (a
// document may include "input.xml" itself) and read conditions are resolved as in the game.
#include "FuzzSupport.h"

#include "engine/engine/io/FileSystems.h"
#include "engine/engine/xml/XMLNode.h"

#include <string>

namespace
{
    // Walks the tree the way readers do, asking every read condition.
    size_t visit(const Engine::XML::Node& node)
    {
        size_t visible = 1;
        for (const Engine::XML::Node* child : node.GetChildren(std::wstring(), false))
            visible += visit(*child);
        return visible;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::Prepare();
    FuzzSupport::ScratchFolder::Get().Write("input.xml", FuzzSupport::Bytes(data, size));

    Engine::XML::Node kept;
    if (kept.Load(Engine::FileEntry(L"input.xml", nullptr), false))
    {
        visit(kept);
        std::wstring text;
        kept.Serialize(text, 0, true);
        Engine::XML::Node again;
        again.Deserialize(text, false, true);
    }

    Engine::XML::Node pruned;
    pruned.Load(Engine::FileEntry(L"input.xml", nullptr), true);
    return 0;
}
